#include "views/settings/settings_fixture.h"

#include "common/detached.h"
#include "common/error_text.h"
#include "settings/rules/route_rule.h"
#include "settings/rules/route_rules_view.h"
#include "widgets/editors/editor_model.h"
#include "widgets/editors/editor_page.h"
#include "widgets/navigator.h"

#include <QLineEdit>

namespace velyn::test {
namespace {

TEST(RouteRuleLines, TypedInputBecomesARuleLineOrItsError) {
    struct Case {
        const char* input;
        RouteTarget target;
        const char* line; // none: refused
        const char* error;
    };
    const Case cases[] = {
        {"example.com", RouteTarget::proxy, "DOMAIN-SUFFIX,example.com,GLOBAL", ""},
        {"  Mail.Example.COM ", RouteTarget::direct, "DOMAIN-SUFFIX,mail.example.com,DIRECT", ""},
        {"ads.example.net", RouteTarget::reject, "DOMAIN-SUFFIX,ads.example.net,REJECT", ""},
        {"203.0.113.7", RouteTarget::direct, "IP-CIDR,203.0.113.7/32,DIRECT,no-resolve", ""},
        {"10.0.0.0/8", RouteTarget::proxy, "IP-CIDR,10.0.0.0/8,GLOBAL,no-resolve", ""},
        {"2001:db8::1", RouteTarget::reject, "IP-CIDR6,2001:db8::1/128,REJECT,no-resolve", ""},
        {"", RouteTarget::proxy, nullptr, "请输入域名或 IP"},
        {"   ", RouteTarget::proxy, nullptr, "请输入域名或 IP"},
        {"localhost", RouteTarget::proxy, nullptr, "请输入有效的域名或 IP"},
        {"exa mple.com", RouteTarget::proxy, nullptr, "请输入有效的域名或 IP"},
        {"example.com,DIRECT", RouteTarget::proxy, nullptr, "请输入有效的域名或 IP"},
        {"-bad-.com", RouteTarget::proxy, nullptr, "请输入有效的域名或 IP"},
        {"10.0.0.0/33", RouteTarget::proxy, nullptr, "请输入有效的域名或 IP"},
        {"10.0.0.0/x", RouteTarget::proxy, nullptr, "请输入有效的域名或 IP"},
        {"example.com/path", RouteTarget::proxy, nullptr, "请输入有效的域名或 IP"},
        {"例子.com", RouteTarget::proxy, nullptr, "请输入有效的域名或 IP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const RuleCheck check = ruleLineFor(QString::fromUtf8(c.input), c.target);
        if (c.line) {
            ASSERT_TRUE(check.ok());
            EXPECT_EQ(*check.line, QString::fromUtf8(c.line));
            // What ruleLineFor() builds must also pass the check for whole lines, so the two
            // functions cannot drift apart.
            EXPECT_TRUE(ruleLineError(*check.line).isEmpty());
        } else {
            EXPECT_FALSE(check.ok());
            EXPECT_EQ(check.error, QString::fromUtf8(c.error));
        }
    }
}

TEST(RouteRuleLines, EditedLinesMustBeRules) {
    // The number of fields depends on the type: MATCH takes only a target, the others here a value
    // and a target, and an address rule may end in no-resolve.
    const char* sound[] = {"DOMAIN-SUFFIX,example.com,DIRECT", "IP-CIDR,10.0.0.0/8,GLOBAL,no-resolve",
                           "MATCH,DIRECT", "GEOIP,CN,DIRECT", "DOMAIN-KEYWORD,ads,REJECT"};
    for (const char* line : sound)
        EXPECT_TRUE(ruleLineError(QString::fromLatin1(line)).isEmpty()) << line;
    // A bare host is not completed here as it is for typed input. The type has to be in capitals,
    // value and target must not be empty, and a line break is refused because it would put a
    // second rule into one entry.
    const char* malformed[] = {"", "example.com", "example.com,DIRECT", "DOMAIN-SUFFIX,example.com",
                               "DOMAIN-SUFFIX,,DIRECT", "DOMAIN-SUFFIX,example.com,", "MATCH",
                               "domain-suffix,example.com,DIRECT", "DOMAIN,a.com,DIRECT\nMATCH,REJECT"};
    for (const char* line : malformed)
        EXPECT_FALSE(ruleLineError(QString::fromLatin1(line)).isEmpty()) << line;
}

class RouteRulesViewTest : public SettingsTest {
protected:
    RouteRulesView* openSheet() {
        openView();
        click(view->tile(QStringLiteral("Route Rules")));
        settle();
        sheet = find<RouteRulesView>(QStringLiteral("routeRules"));
        EXPECT_NE(sheet, nullptr);
        return sheet;
    }
    // Needs the route rules sheet to be open, because the button it clicks is on that sheet.
    AddRuleSheet* openAddSheet() {
        click(find(QStringLiteral("addRule")));
        settle();
        auto* add = find<AddRuleSheet>(QStringLiteral("addRuleSheet"));
        EXPECT_NE(add, nullptr);
        return add;
    }
    // Types into the add sheet's field and presses one of its buttons.
    void addRule(const QString& input, const char* button) {
        AddRuleSheet* add = openAddSheet();
        // A failed ASSERT leaves only this helper, and the calling test goes on with its own
        // checks.
        ASSERT_NE(add, nullptr);
        add->field()->setText(input);
        click(add->findChild<QWidget*>(QString::fromLatin1(button)));
        settle();
    }

    // Not owned, and valid only while the sheet opened by openSheet() exists. After the list
    // editor has taken its place, the sheet has to be looked up again.
    RouteRulesView* sheet = nullptr;
};

TEST_F(RouteRulesViewTest, WithoutRulesItShowsItsEmptyState) {
    openSheet();
    // Loading must be over before the empty state means anything, so that is checked first.
    EXPECT_TRUE(sheet->isLoaded());
    EXPECT_TRUE(sheet->showsEmptyState());
}

TEST_F(RouteRulesViewTest, EachButtonOfTheAddSheetStoresARuleWithItsTarget) {
    openSheet();
    addRule(QStringLiteral("example.com"), "proxy");
    EXPECT_EQ(find<AddRuleSheet>(QStringLiteral("addRuleSheet")), nullptr) << "the add sheet closes";
    addRule(QStringLiteral("192.168.1.10"), "direct");
    addRule(QStringLiteral("ads.example.net"), "reject");
    // A new rule goes to the front: example.com was added first and ends up last.
    const QStringList expected{QStringLiteral("DOMAIN-SUFFIX,ads.example.net,REJECT"),
                               QStringLiteral("IP-CIDR,192.168.1.10/32,DIRECT,no-resolve"),
                               QStringLiteral("DOMAIN-SUFFIX,example.com,GLOBAL")};
    EXPECT_EQ(fake.storedRules, expected);
    EXPECT_EQ(sheet->rules(), expected);
    EXPECT_FALSE(sheet->showsEmptyState());

    // The same rule again is refused with the catalogue's text.
    addRule(QStringLiteral("example.com"), "proxy");
    EXPECT_EQ(fake.ruleSaves, 3);
    EXPECT_EQ(fake.messages.size(), 1);
}

TEST_F(RouteRulesViewTest, EmptyOrMalformedInputKeepsTheSheetOpenAndStoresNothing) {
    openSheet();
    struct Case {
        const char* input;
        const char* error;
    };
    // The first refusal leaves the add sheet open, so the second case finds it and types over the
    // old input instead of opening another.
    for (const Case& c : {Case{"", "请输入域名或 IP"}, Case{"not a host!", "请输入有效的域名或 IP"}}) {
        SCOPED_TRACE(c.input);
        AddRuleSheet* add = find<AddRuleSheet>(QStringLiteral("addRuleSheet"));
        if (!add)
            add = openAddSheet();
        ASSERT_NE(add, nullptr);
        add->field()->setText(QString::fromUtf8(c.input));
        click(add->findChild<QWidget*>(QStringLiteral("direct")));
        settle();
        // The same pointer means the same sheet, not one that closed and was opened again.
        ASSERT_EQ(find<AddRuleSheet>(QStringLiteral("addRuleSheet")), add) << "still open";
        EXPECT_TRUE(add->errorLabel()->isVisible());
        EXPECT_EQ(add->errorLabel()->text(), QString::fromUtf8(c.error));
    }
    EXPECT_EQ(fake.ruleSaves, 0);
    EXPECT_TRUE(sheet->showsEmptyState());
}

TEST_F(RouteRulesViewTest, AFailedSaveShowsItsTextAndKeepsTheList) {
    fake.storedRules = {QStringLiteral("DOMAIN-SUFFIX,kept.example,DIRECT")};
    openSheet();
    fake.rulesFailure = std::make_exception_ptr(UserFacingError(QStringLiteral("数据库已锁定")));
    addRule(QStringLiteral("example.com"), "proxy");
    EXPECT_EQ(fake.messages, QStringList{QStringLiteral("数据库已锁定")});
    EXPECT_EQ(sheet->rules(), QStringList{QStringLiteral("DOMAIN-SUFFIX,kept.example,DIRECT")});
}

TEST_F(RouteRulesViewTest, TheListEditorStoresWhatIsLeftWhenItCloses) {
    fake.storedRules = {QStringLiteral("DOMAIN-SUFFIX,a.example,DIRECT"), QStringLiteral("DOMAIN-SUFFIX,b.example,GLOBAL"),
                        QStringLiteral("DOMAIN-SUFFIX,c.example,REJECT")};
    openSheet();
    click(find(QStringLiteral("editRules")));
    settle();
    EXPECT_EQ(find<RouteRulesView>(QStringLiteral("routeRules")), nullptr) << "the sheet makes way";
    auto* editor = find<ListInputPage>(QStringLiteral("ruleEditor"));
    ASSERT_NE(editor, nullptr);
    // Traced on a, b, c: moving index 2 to 0 gives c, a, b, then index 2 selects b, and deleting
    // it leaves c, a.
    editor->handleReorder(2, 0);
    editor->handleSelected(2);
    editor->handleDelete();
    // Leaving is what triggers the save. The settle() that follows gives the editor time to close
    // and the sheet time to return before anything is compared.
    runDetached(editor->handleBack(), QStringLiteral("leave the editor"));
    settle();
    const QStringList expected{QStringLiteral("DOMAIN-SUFFIX,c.example,REJECT"),
                               QStringLiteral("DOMAIN-SUFFIX,a.example,DIRECT")};
    EXPECT_EQ(fake.storedRules, expected);
    // The sheet comes back with the stored list.
    auto* again = find<RouteRulesView>(QStringLiteral("routeRules"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->rules(), expected);
}

TEST_F(RouteRulesViewTest, AMalformedLineFromTheEditorStoresNothing) {
    fake.storedRules = {QStringLiteral("DOMAIN-SUFFIX,a.example,DIRECT")};
    openSheet();
    click(find(QStringLiteral("editRules")));
    settle();
    auto* editor = find<ListInputPage>(QStringLiteral("ruleEditor"));
    ASSERT_NE(editor, nullptr);
    // The line goes straight into the editor's model, past its input dialog, so the check made on
    // leaving is the one under test. One bad line holds back the whole list, and the message names
    // that line.
    editor->model().apply(std::nullopt, EditorInput{std::nullopt, QStringLiteral("example.com")});
    runDetached(editor->handleBack(), QStringLiteral("leave the editor"));
    settle();
    EXPECT_EQ(fake.ruleSaves, 0);
    EXPECT_EQ(fake.storedRules, QStringList{QStringLiteral("DOMAIN-SUFFIX,a.example,DIRECT")});
    EXPECT_EQ(fake.messages, QStringList{QStringLiteral("规则格式不正确：example.com")});
}

} // namespace
} // namespace velyn::test
