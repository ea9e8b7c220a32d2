#include "account/account_models.h"
#include "common/error_text.h"
#include "core/core_handler_interface.h"
#include "l10n/app_localizations.h"
#include "storage/file_ext.h"
#include "storage/temp_home.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velyn {

namespace test {
// The program's language for as long as this lives.
class TemporaryLanguage {
public:
    explicit TemporaryLanguage(const QString& code) {
        AppLocalizations::load(MessageLocale{code, std::nullopt, std::nullopt});
    }
    ~TemporaryLanguage() { AppLocalizations::resetForTests(); }
};
} // namespace test

namespace {

TEST(ZhError, MapsFailuresToUserMessages) {
    struct Case {
        const char* error;
        const char* expected;
    };
    const Case cases[] = {
        {"", "出错了，请稍后重试"},
        {"  \n ", "出错了，请稍后重试"},
        {"订阅已停用", "订阅已停用"},
        {"Exception: 订阅已停用", "Exception: 订阅已停用"},
        {"ParseException: 订阅无效", "订阅解析失败，请刷新订阅或联系客服"},
        {"Exception: Connection timed out", "连接超时，请检查网络后重试"},
        {"SocketException: Connection refused", "连接被拒绝，请稍后重试或换个节点"},
        {"Connection reset by peer", "连接被中断，请稍后重试或换个节点"},
        {"Failed host lookup: velyn.example", "域名解析失败，请检查网络后重试"},
        {"dns lookup failed", "域名解析失败，请检查网络后重试"},
        {"dns unreachable", "网络连接失败，请检查网络后重试"},
        {"HandshakeException: CERTIFICATE_VERIFY_FAILED", "安全连接失败，请检查网络或系统时间后重试"},
        {"Permission denied", "没有权限，请授予 VPN / 网络权限后重试"},
        {"listen tcp: Address already in use", "端口被占用，请关闭其他代理软件后重试"},
        {"tun: cannot create device", "VPN 启动失败，请关闭其他 VPN 软件后重试"},
        {"yaml: unmarshal error", "订阅解析失败，请刷新订阅或联系客服"},
        {"proxy Tokyo not found", "节点不存在，请刷新订阅"},
        {"HTTP error: bad response, status code of 502", "服务器暂时不可用（502），请稍后重试"},
        {"HTTP error: bad response", "服务器暂时不可用，请稍后重试"},
        {"request cancelled", "请求已取消"},
        {"the dns said no", "出错：the dns said no"},
        {"Exception: Something Odd", "出错：Something Odd"},
        {"Error:   Something Odd", "出错：Something Odd"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zhError(QString::fromUtf8(c.error)), QString::fromUtf8(c.expected)) << c.error;
}

TEST(ZhError, ReadsTheTextFormOfFailures) {
    EXPECT_EQ(zhError(SubscriptionException(SubscriptionErrorCode::banned, "订阅已停用")), "订阅已停用");
    EXPECT_EQ(zhError(std::make_exception_ptr(std::runtime_error("Connection refused"))),
              "连接被拒绝，请稍后重试或换个节点");
    EXPECT_EQ(zhError(std::exception_ptr()), "出错了，请稍后重试");
}

// Causes the program names itself are told in the current language, whatever words their texts hold.
TEST(ZhError, AFullDiskAndAMisbehavingCoreAreToldInTheProgramsLanguage) {
    test::TemporaryLanguage chinese(QStringLiteral("zh_CN"));
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("config.yaml"));
    std::exception_ptr writeFailure;
    {
        test::FileSizeLimit full(16);
        try {
            FileExt::writeBytesNow(config, QByteArray(4096, 'x'));
        } catch (...) {
            writeFailure = std::current_exception();
        }
    }
    ASSERT_TRUE(writeFailure) << "the write went through";
    EXPECT_TRUE(errorText(writeFailure).contains(QStringLiteral("config.yaml")));
    EXPECT_EQ(zhError(writeFailure), QStringLiteral("磁盘空间不足，文件无法保存。请清理空间后重试"));
    EXPECT_EQ(zhError(QStringLiteral("write /x/config.yaml: no space left on device")), appLocalizations().diskFull());

    const CoreWrongReplyError wrongKind(ActionMethod::validateConfig, CoreReplyKind::text, Json::object());
    EXPECT_EQ(zhError(wrongKind), QStringLiteral("内核返回了无法识别的应答，请重启应用"));

    test::TemporaryLanguage russian(QStringLiteral("ru"));
    EXPECT_EQ(zhError(wrongKind), appLocalizations().coreMisbehaved());
    EXPECT_NE(appLocalizations().coreMisbehaved(), QStringLiteral("内核返回了无法识别的应答，请重启应用"));
}

// Whatever the reason holds (a parse the core names, a wrong answer of its own), what failed is the core.
TEST(ZhError, ACoreThatCouldNotBeStartedIsToldAsSuchWhateverItsReason) {
    const QString reasons[] = {
        QStringLiteral("yaml: unmarshal errors: cannot parse home-dir"),
        QStringLiteral("the core answered getIsInit with a string where a boolean was expected"),
    };
    for (const char* language : {"zh_CN", "ru", "en"}) {
        test::TemporaryLanguage current(QString::fromLatin1(language));
        for (const QString& reason : reasons) {
            const CoreUnavailableError failure(reason);
            EXPECT_EQ(zhError(failure), appLocalizations().coreStartFailed()) << language << ": " << failure.what();
            EXPECT_EQ(zhError(std::make_exception_ptr(failure)), appLocalizations().coreStartFailed())
                << language << ": " << failure.what();
        }
    }
}

// The core's words about a subscription it could not read are for the log: whatever they hold (Chinese
// node names, words the rows look for), the user reads the catalogue's text. So for a program-named cause
// whose text holds a Chinese folder name.
TEST(ZhError, ProgramNamedCausesWinOverTheWordsTheirTextsHold) {
    test::TemporaryLanguage chinese(QStringLiteral("zh_CN"));
    const char* coreTexts[] = {
        "yaml: line 14: excessive aliasing: the copies of anchors pass the limit of 4194304 bytes",
        "proxy 香港 01: missing type",
        "yaml: unmarshal errors: read timeout",
        "parse rules: connection refused",
    };
    for (const char* coreText : coreTexts) {
        const SubscriptionUnreadableError error(QString::fromUtf8(coreText));
        EXPECT_TRUE(errorText(error).contains(QString::fromUtf8(coreText))) << coreText;
        EXPECT_EQ(zhError(error), QStringLiteral("订阅内容无法读取，未被使用。请稍后刷新订阅或联系客服")) << coreText;
    }
    EXPECT_EQ(zhError(QStringLiteral("write /home/张伟/.local/share/Velyn/config.yaml: no space left on device")),
              appLocalizations().diskFull());
    // A text already written for the user still passes as it is.
    EXPECT_EQ(zhError(QStringLiteral("邮箱或密码错误")), QStringLiteral("邮箱或密码错误"));
}

// A library's own words are for the log; the user reads the catalogue's text for a failure inside the
// program. A command the core did not answer is told as such.
TEST(ZhError, ALibrarysOwnTextAndAnUnansweredCommandAreToldInTheCataloguesWords) {
    const char* libraryTexts[] = {
        "[json.exception.type_error.302] type must be boolean, but is string",
        "Exception: [json.exception.parse_error.101] parse error at line 1, column 1",
        "[json.exception.out_of_range.403] key 'name' not found",
        "stoi",
        "basic_string::_M_create",
        "vector::_M_range_check: __n (which is 3) >= this->size() (which is 1)",
        "bad_optional_access",
    };
    for (const char* language : {"zh_CN", "en", "ja", "ru"}) {
        test::TemporaryLanguage current(QString::fromLatin1(language));
        for (const char* text : libraryTexts)
            EXPECT_EQ(zhError(QString::fromUtf8(text)), appLocalizations().internalFailure()) << language << ": " << text;
        EXPECT_EQ(zhError(noReplyText(ActionMethod::validateConfig)), appLocalizations().coreNoReply()) << language;
        EXPECT_EQ(zhError(CoreNoReplyError(ActionMethod::setupConfig)), appLocalizations().coreNoReply()) << language;
    }
    test::TemporaryLanguage chinese(QStringLiteral("zh_CN"));
    EXPECT_EQ(zhError(QStringLiteral("[json.exception.type_error.302] type must be boolean, but is string")),
              QStringLiteral("应用内部出错，请重试；如果反复出现，请重启应用或联系客服"));
    // Words that merely look alike stay with their rows.
    EXPECT_EQ(zhError(QStringLiteral("the store is closed")), QStringLiteral("出错：the store is closed"));
}

} // namespace
} // namespace velyn
