#include "fake_backend.h"

#include <QSslConfiguration>
#include <QTcpServer>

namespace velyn::test {

FakeBackend::FakeBackend(Mode mode)
    : m_mode(mode)
    , m_process(std::make_unique<QProcess>()) {
    QStringList args;
    if (mode == Mode::https)
        args << QStringLiteral("--https") << QStringLiteral("--ca-out") << m_dir.filePath("ca.pem");
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(QStringLiteral(VELYN_FAKE_BACKEND), args);
    if (!m_process->waitForStarted(5000))
        throw std::runtime_error("the stand-in backend did not start");
    const QByteArray first = readLine();
    if (!first.startsWith("PORT "))
        throw std::runtime_error("the stand-in backend did not say its port");
    m_port = first.mid(5).trimmed().toInt();
}

FakeBackend::~FakeBackend() {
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

QList<QSslCertificate> FakeBackend::caCertificates() const {
    return QSslCertificate::fromPath(m_dir.filePath("ca.pem"));
}

QByteArray FakeBackend::readLine() {
    while (!m_process->canReadLine()) {
        if (!m_process->waitForReadyRead(5000))
            throw std::runtime_error("the stand-in backend went quiet");
    }
    return m_process->readLine().trimmed();
}

Json FakeBackend::control(const Json& command) {
    m_process->write(QByteArray::fromStdString(command.dump()) + '\n');
    m_process->waitForBytesWritten(2000);
    const Json answer = Json::parse(readLine().toStdString());
    if (answer.contains("error"))
        throw std::runtime_error(answer["error"].get<std::string>());
    return answer;
}

void FakeBackend::scenario(const QString& path, Json fields) {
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

QString closedOrigin() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return QStringLiteral("http://127.0.0.1:") + QString::number(port);
}

ScopedTrustedCa::ScopedTrustedCa(const QList<QSslCertificate>& authorities) {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    m_previous = configuration.caCertificates();
    configuration.addCaCertificates(authorities);
    QSslConfiguration::setDefaultConfiguration(configuration);
}

ScopedTrustedCa::~ScopedTrustedCa() {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(m_previous);
    QSslConfiguration::setDefaultConfiguration(configuration);
}

namespace {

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
    if (previousHandler())
        previousHandler()(type, context, message);
}

} // namespace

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
