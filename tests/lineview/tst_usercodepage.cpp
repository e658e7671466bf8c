// SPDX-License-Identifier: MIT
// The legacy code page chosen from the user's character locale: the first
// of LC_ALL, LC_CTYPE and LANG that is set and not empty, read by its name.
#include "lineview/usercodepage.h"

#include <QTest>

#include <cstdlib>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// A null string stands for a variable that is not set.
std::optional<std::string> valueOf(const QString &text)
{
    return text.isNull() ? std::nullopt : std::optional<std::string>(text.toStdString());
}

const QString kUnset;

} // namespace

class TestUserCodePage : public QObject {
    Q_OBJECT

private slots:
    void codePage_data();
    void codePage();
    void readsThisProcessesVariables();
};

void TestUserCodePage::codePage_data()
{
    QTest::addColumn<QString>("lcAll");
    QTest::addColumn<QString>("lcCtype");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<int>("codePage");

    // Which variable counts.
    QTest::newRow("LANG alone") << kUnset << kUnset << u"ru_RU.UTF-8"_s << 1251;
    QTest::newRow("LC_CTYPE before LANG") << kUnset << u"ru_RU.UTF-8"_s << u"en_US.UTF-8"_s << 1251;
    QTest::newRow("LC_ALL before both")
        << u"ja_JP.UTF-8"_s << u"ru_RU.UTF-8"_s << u"de_DE"_s << 932;
    QTest::newRow("an empty LC_ALL is passed over") << u""_s << kUnset << u"pl_PL.UTF-8"_s << 1250;
    QTest::newRow("empty LC_ALL and LC_CTYPE") << u""_s << u""_s << u"el_GR.UTF-8"_s << 1253;
    QTest::newRow("LC_ALL=C over a Russian LANG") << u"C"_s << kUnset << u"ru_RU.UTF-8"_s << 1252;
    QTest::newRow("nothing set") << kUnset << kUnset << kUnset << 1252;
    QTest::newRow("all empty") << u""_s << u""_s << u""_s << 1252;

    // The name's forms: language alone, with a territory, a code set, a
    // modifier; the locale need not exist on the machine.
    QTest::newRow("language alone") << kUnset << kUnset << u"uk"_s << 1251;
    QTest::newRow("with a code set of its own") << kUnset << kUnset << u"ru_RU.KOI8-R"_s << 1251;
    QTest::newRow("no locale of that name") << kUnset << kUnset << u"bg_XX.UTF-8"_s << 1251;
    QTest::newRow("C.UTF-8") << kUnset << kUnset << u"C.UTF-8"_s << 1252;
    QTest::newRow("POSIX") << kUnset << kUnset << u"POSIX"_s << 1252;
    QTest::newRow("western language") << kUnset << kUnset << u"fr_FR.UTF-8"_s << 1252;
    QTest::newRow("a language of no other page") << kUnset << kUnset << u"sw_KE"_s << 1252;
    QTest::newRow("a three-letter language") << kUnset << kUnset << u"tgk_TJ"_s << 1252;
    QTest::newRow("a path is no name") << kUnset << kUnset << u"/usr/lib/locale/ru_RU"_s << 1252;
    QTest::newRow("garbage") << kUnset << kUnset << u"r1_RU"_s << 1252;
    QTest::newRow("upper-case language") << kUnset << kUnset << u"RU_RU.UTF-8"_s << 1251;

    // Serbian: Cyrillic unless @latin; Chinese by its territory.
    QTest::newRow("sr Cyrillic") << kUnset << kUnset << u"sr_RS.UTF-8"_s << 1251;
    QTest::newRow("sr@latin") << kUnset << kUnset << u"sr_RS@latin"_s << 1250;
    QTest::newRow("sr with code set and @latin")
        << kUnset << kUnset << u"sr_RS.UTF-8@latin"_s << 1250;
    QTest::newRow("@latin of another language") << kUnset << kUnset << u"uz_UZ@latin"_s << 1254;
    QTest::newRow("zh_CN") << kUnset << kUnset << u"zh_CN.UTF-8"_s << 936;
    QTest::newRow("zh_SG") << kUnset << kUnset << u"zh_SG"_s << 936;
    QTest::newRow("zh alone") << kUnset << kUnset << u"zh"_s << 936;
    QTest::newRow("zh_TW") << kUnset << kUnset << u"zh_TW.UTF-8"_s << 950;
    QTest::newRow("zh_HK") << kUnset << kUnset << u"zh_HK.UTF-8"_s << 950;
    QTest::newRow("zh_MO") << kUnset << kUnset << u"zh_MO"_s << 950;

    // One language of each page.
    struct Language {
        const char *locale;
        int codePage;
    };
    for (const Language &language :
         {Language{"cs_CZ", 1250}, {"hu_HU", 1250}, {"sk_SK", 1250}, {"sl_SI", 1250},
          {"hr_HR", 1250},         {"ro_RO", 1250}, {"sq_AL", 1250}, {"bs_BA", 1250},
          {"be_BY", 1251},         {"mk_MK", 1251}, {"kk_KZ", 1251}, {"ky_KG", 1251},
          {"tt_RU", 1251},         {"mn_MN", 1251}, {"ba_RU", 1251}, {"tg_TJ", 1251},
          {"tr_TR", 1254},         {"az_AZ", 1254}, {"he_IL", 1255}, {"yi_US", 1255},
          {"ar_EG", 1256},         {"fa_IR", 1256}, {"ur_PK", 1256}, {"ps_AF", 1256},
          {"ug_CN", 1256},         {"lt_LT", 1257}, {"lv_LV", 1257}, {"et_EE", 1257},
          {"vi_VN", 1258},         {"th_TH", 874},  {"ko_KR", 949},  {"en_GB", 1252},
          {"de_DE", 1252},         {"es_ES", 1252}, {"nl_NL", 1252}})
        QTest::newRow(language.locale)
            << kUnset << kUnset << QString::fromLatin1(language.locale) << language.codePage;
}

void TestUserCodePage::codePage()
{
    QFETCH(QString, lcAll);
    QFETCH(QString, lcCtype);
    QFETCH(QString, lang);
    QFETCH(int, codePage);

    const lineview::LocaleVariables variables{valueOf(lcAll), valueOf(lcCtype), valueOf(lang)};
    QCOMPARE(lineview::windowsCodePageFor(variables), codePage);
}

void TestUserCodePage::readsThisProcessesVariables()
{
    qunsetenv("LC_ALL");
    qputenv("LC_CTYPE", "");
    qputenv("LANG", "ru_RU.UTF-8");
    const lineview::LocaleVariables variables = lineview::LocaleVariables::ofThisProcess();
    QVERIFY(!variables.lcAll);
    QCOMPARE(variables.lcCtype, std::optional<std::string>(""));
    QCOMPARE(variables.lang, std::optional<std::string>("ru_RU.UTF-8"));
}

QTEST_APPLESS_MAIN(TestUserCodePage)
#include "tst_usercodepage.moc"
