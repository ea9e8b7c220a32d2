#include "fake_backend.h"

#include <QSslConfiguration>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace velyn::test {

FakeBackend::FakeBackend(Mode mode)
    : m_mode(mode)
    , m_process(std::make_unique<QProcess>()) {
    QStringList args;
    if (mode == Mode::https)
        args << QStringLiteral("--https") << QStringLiteral("--ca-out") << m_dir.filePath("ca.pem");
    // The child's error output goes straight to the test's own, which keeps the standard output
    // free for the line protocol.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(QStringLiteral(VELYN_FAKE_BACKEND), args);
    if (!m_process->waitForStarted(5000))
        throw std::runtime_error("the stand-in backend did not start");
    const QByteArray first = readLine();
    if (!first.startsWith("PORT "))
        throw std::runtime_error("the stand-in backend did not say its port");
    // Skips the five characters of "PORT ", so "PORT 8123" gives 8123.
    m_port = first.mid(5).trimmed().toInt();
}

FakeBackend::~FakeBackend() {
    // End of input asks the child to finish by itself; it is killed only if it still runs after 2
    // s, and the last wait collects it.
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(2000))
        m_process->kill();
    m_process->waitForFinished(1000);
}

QString FakeBackend::origin() const {
    return (m_mode == Mode::https ? QStringLiteral("https://127.0.0.1:")
                                  : QStringLiteral("http://127.0.0.1:")) +
           QString::number(m_port);
}

// Of use only in https mode, where the child was told to write ca.pem.
QList<QSslCertificate> FakeBackend::caCertificates() const {
    return QSslCertificate::fromPath(m_dir.filePath("ca.pem"));
}

QByteArray FakeBackend::readLine() {
    // Output can arrive in pieces, so this waits until a whole line is there. The 5 s limit
    // applies to each wait, not to the line as a whole.
    while (!m_process->canReadLine()) {
        if (!m_process->waitForReadyRead(5000))
            throw std::runtime_error("the stand-in backend went quiet");
    }
    return m_process->readLine().trimmed();
}

Json FakeBackend::control(const Json& command) {
    // dump() without indentation escapes line breaks inside strings, so a command always fills
    // exactly one line.
    m_process->write(QByteArray::fromStdString(command.dump()) + '\n');
    m_process->waitForBytesWritten(2000);
    const Json answer = Json::parse(readLine().toStdString());
    if (answer.contains("error"))
        throw std::runtime_error(answer["error"].get<std::string>());
    return answer;
}

void FakeBackend::scenario(const QString& path, Json fields) {
    // Set after the caller's fields, so cmd and path replace entries of the same name.
    fields["cmd"] = "scenario";
    fields["path"] = path.toStdString();
    control(fields);
}

Json FakeBackend::requests() {
    return control({{"cmd", "requests"}})["requests"];
}

Json FakeBackend::requestsTo(const QString& path) {
    Json matching = Json::array();
    for (const auto& request : requests())
        if (request["path"] == path.toStdString())
            matching.push_back(request);
    return matching;
}

namespace {

// A loopback port bound for the whole test process and never listened on: a connection to it is refused,
// and no other process can take it meanwhile (a port merely found free and let go again can be taken by a
// test running beside this one, and then a connection "to nothing" is answered).
class BoundClosedPort {
public:
    // The zeroed address asks for port 0, which lets the system choose a free one; getsockname()
    // then tells which. SOCK_CLOEXEC keeps the socket out of child processes such as the backend.
    BoundClosedPort()
        : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no loopback port could be bound");
        m_port = ntohs(address.sin_port);
    }
    ~BoundClosedPort() { ::close(m_fd); }
    BoundClosedPort(const BoundClosedPort&) = delete;
    BoundClosedPort& operator=(const BoundClosedPort&) = delete;

    quint16 port() const { return m_port; }

private:
    int m_fd;
    quint16 m_port = 0;
};

} // namespace

QString closedOrigin() {
    // Bound at the first call and kept until the process exits, so each call returns the same
    // origin.
    static const BoundClosedPort closed;
    return QStringLiteral("http://127.0.0.1:") + QString::number(closed.port());
}

ScopedTrustedCa::ScopedTrustedCa(const QList<QSslCertificate>& authorities) {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    m_previous = configuration.caCertificates();
    configuration.addCaCertificates(authorities);
    QSslConfiguration::setDefaultConfiguration(configuration);
}

ScopedTrustedCa::~ScopedTrustedCa() {
    // Starts from the present default and resets only its authorities, so other settings changed
    // meanwhile stay.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(m_previous);
    QSslConfiguration::setDefaultConfiguration(configuration);
}

namespace {

// A Qt message handler is a plain function without a context argument, so the lines live in a
// static that the handler and the capture object share.
QStringList& capturedLines() {
    static QStringList lines;
    return lines;
}

QtMessageHandler& previousHandler() {
    static QtMessageHandler handler = nullptr;
    return handler;
}

void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    capturedLines() << message;
    // Null is possible for a message that arrives after the first install but before its result is
    // stored.
    if (previousHandler())
        previousHandler()(type, context, message);
}

} // namespace

// Only one capture may live at a time: a nested one would save captureMessage as its own
// predecessor, and each message would then call itself without end. Clearing first drops the lines
// of an earlier capture.
AccountLogCapture::AccountLogCapture() {
    capturedLines().clear();
    previousHandler() = qInstallMessageHandler(captureMessage);
}

AccountLogCapture::~AccountLogCapture() {
    qInstallMessageHandler(previousHandler());
}

QStringList AccountLogCapture::lines() const {
    return capturedLines();
}

bool AccountLogCapture::contains(const QString& text) const {
    return std::any_of(capturedLines().begin(), capturedLines().end(),
                       [&text](const QString& line) { return line.contains(text); });
}

} // namespace velyn::test
