#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <memory>
#include <vector>

#include "CliRun.h"
#include "SmallDisk.h"
#include "TempHome.h"
#include "app/HomeLock.h"
#include "cli/CliApp.h"
#include "lists/SettingsTable.h"

namespace {

TEST(CliConfig, FreshHomeListsTheInstallationDefaults) {
    TempHome home;
    const CliRun run = RunIn(home, {"config", "list"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    // The 63 settings of the table, then the 5 keys of [Engines], then the 8 of [Network].
    EXPECT_EQ(lines.size(), 76);
    EXPECT_TRUE(lines.contains(QStringLiteral("PerHostConnections=4")));
    EXPECT_TRUE(lines.contains(QStringLiteral("ObeyRobotsTxt=1")));
    EXPECT_EQ(lines.first(), QStringLiteral("TimeOut=20"));
    EXPECT_TRUE(lines.contains(QStringLiteral("SearxngUrls=")));
    EXPECT_TRUE(lines.contains(QStringLiteral("UseEnvironmentProxy=1")));
    EXPECT_EQ(lines.last(), QStringLiteral("CaBundle="));
    for (const char* expected : {"BaiduSearch=1",      "GoogleSearch=0",     "DocWord=1",
                                 "DocPdf=1",           "DocPpt=1",           "DocXls=1",
                                 "DocTxt=1",           "DocRtf=1",           "DocZip=0",
                                 "DownThreadCount=10", "SearchMaxThread=10", "AddRandName=1",
                                 "MatchUrlKey=1",      "SearchTryCount=3",   "SavePath=",
                                 "63DaSearch=0",       "DuckDuckGoSearch=0", "BraveSearch=0",
                                 "YandexSearch=0",     "StartpageSearch=0",  "CheckOtherContent=1",
                                 "PdfGeniSearch=1",    "PdfQueenSearch=1",   "WaybackSearch=0",
                                 "ArchiveRescue=1",    "CommonCrawlCrawls=3"}) {
        EXPECT_TRUE(lines.contains(QString::fromLatin1(expected))) << expected;
    }
    EXPECT_TRUE(home.Exists("config"));
    EXPECT_FALSE(home.Exists("config/Setting.ini"));  // listing writes nothing
}

TEST(CliConfig, EngineKeysAreWrittenToTheirSectionAndShownMasked) {
    TempHome home;
    ASSERT_EQ(RunIn(home, {"config", "set", "googleapikey", "AIza-secret"}).status, 0);
    ASSERT_EQ(RunIn(home, {"config", "set", "SearxngUrls", "http://a.test,http://b.test"}).status, 0);
    EXPECT_TRUE(home.Read("config/Setting.ini").contains("[Engines]\nGoogleApiKey=AIza-secret\n"));
    const CliRun list = RunIn(home, {"config", "list"});
    EXPECT_FALSE(list.out.contains("AIza-secret"));
    EXPECT_TRUE(list.out.contains("GoogleApiKey=********\n"));
    EXPECT_TRUE(list.out.contains("GoogleCx=\n"));  // an empty key shows as empty
    EXPECT_TRUE(list.out.contains("SearxngUrls=http://a.test,http://b.test\n"));  // not a secret
    EXPECT_EQ(RunIn(home, {"config", "get", "GoogleApiKey"}).out, "********\n");
    EXPECT_EQ(RunIn(home, {"config", "get", "GoogleApiKey", "--show-secrets"}).out, "AIza-secret\n");
    EXPECT_TRUE(RunIn(home, {"config", "list", "--show-secrets"}).out.contains("GoogleApiKey=AIza-secret\n"));

    // A password inside an address is masked, whatever it holds; the hosts stay readable.
    const QString urls =
        QString::fromUtf8("http://u:p@ss:w@a.test/x?y=1, https://v:密码@b.test,http://c.test/@x");
    ASSERT_EQ(RunIn(home, {"config", "set", "SearxngUrls", urls}).status, 0);
    EXPECT_EQ(RunIn(home, {"config", "get", "searxngurls"}).out,
              "http://u:********@a.test/x?y=1, https://v:********@b.test,http://c.test/@x\n");
    EXPECT_TRUE(RunIn(home, {"config", "list"}).out.contains("SearxngUrls=http://u:********@a.test"));
    EXPECT_EQ(RunIn(home, {"config", "get", "SearxngUrls", "--show-secrets"}).out, urls + u'\n');
}

TEST(CliConfig, SetValidatesAgainstTheTableAndWritesNothingWhenRefused) {
    TempHome home;
    for (const QStringList& refused : QList<QStringList>{{"config", "set", "DownThreadCount", "500"},
                                                         {"config", "set", "DownThreadCount", "ten"},
                                                         {"config", "set", "NoSuchKey", "1"},
                                                         {"config", "set", "BaiduSearch", "2"},
                                                         {"config", "set", "SearchTryCount", "5"},
                                                         {"config", "set", "CharNum"},
                                                         {"config", "get", "NoSuchKey"}}) {
        const CliRun run = RunIn(home, refused);
        EXPECT_EQ(run.status, 2) << refused.join(' ').toStdString();
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    EXPECT_FALSE(home.Exists("config/Setting.ini"));

    EXPECT_EQ(RunIn(home, {"config", "set", "downthreadcount", "100"}).status, 0);
    EXPECT_EQ(RunIn(home, {"config", "set", "SavePath", QString::fromUtf8("/数据/文档")}).status, 0);
    EXPECT_EQ(RunIn(home, {"config", "get", "DownThreadCount"}).out, QStringLiteral("100\n"));
    EXPECT_EQ(RunIn(home, {"config", "get", "SavePath"}).out, QString::fromUtf8("/数据/文档\n"));
}

TEST(CliConfig, SetTakesEveryNumberSettingsRangeExactly) {
    TempHome home;
    for (const SettingSpec& spec : SettingsTable::All()) {
        if (spec.kind == SettingKind::Text || !spec.saved) continue;
        SCOPED_TRACE(spec.key);
        const QString key = QLatin1StringView(spec.key);
        const EntryRange range = SettingsTable::AcceptedRange(spec);
        if (spec.entryRange) {
            EXPECT_EQ(range.min, spec.entryRange->min);
            EXPECT_EQ(range.max, spec.entryRange->max);
        } else if (spec.kind == SettingKind::Check) {
            EXPECT_EQ(range.min, 0);
            EXPECT_EQ(range.max, 1);
        }
        for (const qint64 accepted : {qint64(range.min), qint64(range.max)}) {
            EXPECT_EQ(RunIn(home, {"config", "set", key, QString::number(accepted)}).status, 0) << accepted;
            EXPECT_EQ(RunIn(home, {"config", "get", key}).out, QString::number(accepted) + u'\n');
        }
        for (const qint64 refused : {qint64(range.min) - 1, qint64(range.max) + 1}) {
            EXPECT_EQ(RunIn(home, {"config", "set", key, QString::number(refused)}).status, 2) << refused;
            EXPECT_EQ(RunIn(home, {"config", "get", key}).out, QString::number(range.max) + u'\n');
        }
    }
}

TEST(CliConfig, SetAndTheFlagsShareTheSettingsRanges) {
    TempHome home;
    for (const QStringList& refused :
         QList<QStringList>{{"config", "set", "TimeOut", "-1"},
                            {"config", "set", "SearchInterval", "3601"},
                            {"config", "set", "SavePath", QString(100000, u'p')},
                            {"download", "x.list", "--to", "out", "--timeout", "-1"},
                            {"download", "x.list", "--to", "out", "--timeout", "10081"},
                            {"search", "--out", "x.list", "--deep-limit", "99999999999"},
                            {"search", "--out", "x.list", "--interval", "-1"}}) {
        const CliRun run = RunIn(home, refused);
        EXPECT_EQ(run.status, 2) << refused.first(3).join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(" takes ")) << run.err.toStdString();
    }
    EXPECT_FALSE(home.Exists("config/Setting.ini"));
    const QString longest(4096, u'p');
    EXPECT_EQ(RunIn(home, {"config", "set", "SavePath", longest}).status, 0);
    EXPECT_EQ(RunIn(home, {"config", "get", "SavePath"}).out, longest + '\n');
    home.Write("config/Setting.ini", "[FILE_FREE_DOC]\nCharNum=300\n");
    EXPECT_EQ(RunIn(home, {"config", "get", "CharNum"}).out, QStringLiteral("255\n"));
}

TEST(CliConfig, HandWrittenValuesLoadWithCaps) {
    TempHome home;
    home.Write("config/Setting.ini", "[FILE_FREE_DOC]\r\nDownThreadCount=500\r\nURLsCount=x\r\n");
    EXPECT_EQ(RunIn(home, {"config", "get", "DownThreadCount"}).out, QStringLiteral("100\n"));
    EXPECT_EQ(RunIn(home, {"config", "get", "URLsCount"}).out, QStringLiteral("0\n"));
}

TEST(CliKeywords, AddListClear) {
    TempHome home;
    EXPECT_EQ(RunIn(home, {"keywords", "add", QString::fromUtf8("年度报告")}).status, 0);
    home.Write("more.txt", "b\r\nc\r\n");
    EXPECT_EQ(RunIn(home, {"keywords", "add", home.Path("more.txt")}).out, QStringLiteral("added 2\n"));
    EXPECT_EQ(RunIn(home, {"keywords", "list"}).out, QString::fromUtf8("年度报告\nb\nc\n"));
    EXPECT_EQ(RunIn(home, {"keywords", "clear"}).status, 0);
    EXPECT_FALSE(home.Exists("key.list"));
    EXPECT_EQ(RunIn(home, {"keywords", "list"}).out, QString());
}

TEST(CliFullDisk, SavesFailWithTheReasonAndKeepTheOldFiles) {
    SmallDisk disk;
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why().toStdString();
    const QStringList home{"--home", disk.Path("home")};
    ASSERT_EQ(RunCli(home + QStringList{"config", "set", "SavePath", "/data"}).status, 0);
    ASSERT_EQ(RunCli(home + QStringList{"keywords", "add", "first"}).status, 0);
    ASSERT_EQ(
        RunCli(home + QStringList{"list", "convert", disk.Path("home/key.list"), disk.Path("a.list")}).status,
        0);
    auto read = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray settings = read(disk.Path("home/config/Setting.ini"));
    const QByteArray keys = read(disk.Path("home/key.list"));
    const QByteArray list = read(disk.Path("a.list"));
    ASSERT_TRUE(settings.contains("SavePath=/data"));

    disk.Fill();
    for (const QStringList& args :
         {QStringList{"config", "set", "FindFilter", "words"}, QStringList{"keywords", "add", "second"},
          QStringList{"list", "convert", disk.Path("home/key.list"), disk.Path("a.list")}}) {
        const CliRun run = RunCli(home + args);
        EXPECT_EQ(run.status, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains("No space left on device")) << run.err.toStdString();
    }
    EXPECT_EQ(read(disk.Path("home/config/Setting.ini")), settings);
    EXPECT_EQ(read(disk.Path("home/key.list")), keys);
    EXPECT_EQ(read(disk.Path("a.list")), list);
}

TEST(CliUsage, ErrorsAndHelp) {
    TempHome home;
    EXPECT_EQ(RunCli({}).status, 2);
    EXPECT_EQ(RunIn(home, {"frobnicate"}).status, 2);
    EXPECT_EQ(RunCli({"--bogus", "config", "list"}).status, 2);
    EXPECT_EQ(RunCli({"--home"}).status, 2);
    EXPECT_EQ(RunIn(home, {"keywords"}).status, 2);
    const CliRun help = RunCli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.contains("config"));
    for (const char* command : {"config", "keywords"}) {
        const CliRun run = RunIn(home, {command, "--help"});
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.out.startsWith("usage: skimmer-cli " + QString::fromLatin1(command)));
    }
    // A destination that cannot take the list is refused before a search whose rows it would lose (an
    // unknown engine would end the command with 2 if the search were begun).
    home.Write("folder/x", "");
    const CliRun out = RunIn(home, {"search", "--out", home.Path("folder"), "--engines", "nosuchengine"});
    EXPECT_EQ(out.status, 1);
    EXPECT_TRUE(out.err.contains("is not a regular file")) << out.err.toStdString();
}

TEST(CliProcess, ParallelWritersOfOneHomeLoseNothing) {
    TempHome home;
    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<QProcess>> processes;
        auto start = [&](const QStringList& args) {
            processes.push_back(std::make_unique<QProcess>());
            processes.back()->start(SKIMMER_CLI_PATH, QStringList{"--home", home.Path()} + args);
        };
        for (const char* key : {"EDocOther", "FindFilter", "EEngineOther"})
            start({"config", "set", key, QStringLiteral("%1-%2").arg(key).arg(round)});
        for (int i = 0; i < 20; ++i) start({"keywords", "add", QStringLiteral("k%1-%2").arg(round).arg(i)});
        for (auto& process : processes) {
            ASSERT_TRUE(process->waitForFinished(60000));
            EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
        }
        const QByteArray settings = home.Read("config/Setting.ini");
        for (const char* key : {"EDocOther", "FindFilter", "EEngineOther"})
            EXPECT_TRUE(settings.contains(QStringLiteral("%1=%1-%2\n").arg(key).arg(round).toUtf8())) << key;
        EXPECT_EQ(home.Read("key.list").count('\n'), 20 * (round + 1));
    }
}

TEST(CliProcess, AHomeKeptBusyRefusesChangesWithAMessage) {
    TempHome home;
    ASSERT_EQ(RunIn(home, {"config", "set", "EDocOther", "chm"}).status, 0);
    const QByteArray before = home.Read("config/Setting.ini");
    HomeLock held(home.Path("skimmer.lock"));
    QString error;
    ASSERT_TRUE(held.Acquire(&error)) << error.toStdString();
    QProcess process;
    process.start(SKIMMER_CLI_PATH, {"--home", home.Path(), "config", "set", "EDocOther", "djvu"});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(process.readAllStandardError().contains("is busy"));
    EXPECT_EQ(home.Read("config/Setting.ini"), before);
    // Reading needs no lock.
    process.start(SKIMMER_CLI_PATH, {"--home", home.Path(), "config", "get", "EDocOther"});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.readAllStandardOutput(), QByteArray("chm\n"));

    // A lock taken twice in this process is let go with its last holder, and then another process gets
    // it without waiting out the other's time limit.
    HomeLock nested(home.Path("skimmer.lock"));
    ASSERT_TRUE(nested.Acquire(&error));
    held.Release();
    process.start(SKIMMER_CLI_PATH, {"--home", home.Path(), "config", "set", "EDocOther", "djvu"});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 1);
    nested.Release();
    process.start(SKIMMER_CLI_PATH, {"--home", home.Path(), "config", "set", "EDocOther", "djvu"});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_TRUE(home.Read("config/Setting.ini").contains("EDocOther=djvu"));
}

TEST(CliProcess, CommandsNeverTouchTheLastListOfTheWindow) {
    TempHome home;
    ASSERT_EQ(::mkfifo(QFile::encodeName(home.Path("pipe.list")).constData(), 0600), 0);
    home.Write("last.list", QString::fromUtf8("a$pdf$1$http://h/a.pdf$等待\n").toUtf8());
    for (const char* last : {"pipe.list", "last.list"}) {
        home.Write("config/Setting.ini",
                   "[FILE_FREE_DOC]\nAutoLoad=1\nListPath=" + home.Path(last).toUtf8() + "\n");
        QProcess process;
        process.start(SKIMMER_CLI_PATH, {"--home", home.Path(), "config", "list"});
        ASSERT_TRUE(process.waitForFinished(30000)) << last;
        EXPECT_EQ(process.exitCode(), 0);
        EXPECT_TRUE(process.readAllStandardOutput().contains("ListPath=" + home.Path(last).toUtf8()));
    }
    const CliRun shown = RunIn(home, {"list", "show", home.Path("pipe.list")});
    EXPECT_EQ(shown.status, 1);
    EXPECT_TRUE(shown.err.contains("not a regular file"));
}

TEST(CliProcess, RealBinaryExitStatusAndStreams) {
    TempHome home;
    QProcess process;
    process.start(SKIMMER_CLI_PATH, {"--home", home.Path(), "config", "set", "DownThreadCount", "500"});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_EQ(process.readAllStandardError().count('\n'), 1);
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());

    process.start(SKIMMER_CLI_PATH, {"--home", home.Path(), "keywords", "add", QString::fromUtf8("中文")});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(home.Read("key.list"), QString::fromUtf8("中文\n").toUtf8());
}

}  // namespace

namespace {

// The command line installs no translation: a Chinese locale changes nothing, and the core's messages
// reach stderr in English.
TEST(CliProcess, SpeaksEnglishWhateverTheLocale) {
    TempHome home;
    home.Write("in.list", QString::fromUtf8("one$pdf$1$http://127.0.0.1:1/a.pdf$等待\n").toUtf8());
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LANG", "LC_ALL", "LC_MESSAGES"}) environment.insert(name, "zh_CN.UTF-8");
    environment.insert("LANGUAGE", "zh_CN");
    process.setProcessEnvironment(environment);
    const auto isAscii = [](const QByteArray& bytes) {
        return std::all_of(bytes.begin(), bytes.end(), [](char c) { return (unsigned char)c < 0x80; });
    };

    process.start(SKIMMER_CLI_PATH, {"--home", home.Path(), "handoff", home.Path("in.list"), "--to",
                                     home.Path("out"), "--rpc", "http://127.0.0.1:1/jsonrpc"});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 1);
    const QByteArray err = process.readAllStandardError();
    EXPECT_TRUE(err.contains("skimmer-cli: Could not connect to aria2\n")) << err.toStdString();
    EXPECT_TRUE(err.contains("aria2 at http://127.0.0.1:1/jsonrpc does not answer:")) << err.toStdString();
    EXPECT_TRUE(isAscii(err)) << err.toStdString();
    EXPECT_TRUE(isAscii(home.Read("run.log")));

    for (const QStringList& args : {QStringList{"--help"}, QStringList{"search", "--help"}, QStringList{}}) {
        process.start(SKIMMER_CLI_PATH, args);
        ASSERT_TRUE(process.waitForFinished(30000));
        const QByteArray printed = process.readAllStandardOutput() + process.readAllStandardError();
        EXPECT_FALSE(printed.isEmpty());
        EXPECT_TRUE(isAscii(printed)) << printed.toStdString();
    }
}

TEST(CliLists, ShowConvertAndRegistry) {
    TempHome home;
    home.Write(
        "in.list",
        QString::fromUtf8("标题$pdf$1.000$http://a/1.pdf$等待\nnext\twith tab$doc$未知$http://a/2$下载成功\n")
            .toUtf8());
    const CliRun shown = RunIn(home, {"list", "show", home.Path("in.list")});
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(
        shown.out,
        QString::fromUtf8(
            "标题\tpdf\t1.000\thttp://a/1.pdf\t等待\nnext with tab\tdoc\t未知\thttp://a/2\t下载成功\n"));
    EXPECT_EQ(RunIn(home, {"list", "convert", home.Path("in.list"), home.Path("out.xml")}).status, 0);
    EXPECT_EQ(RunIn(home, {"list", "show", home.Path("out.xml")}).out, shown.out);
    home.Write("bad.xml", "<skimmer><item>");
    EXPECT_EQ(RunIn(home, {"list", "show", home.Path("bad.xml")}).status, 1);
    EXPECT_EQ(RunIn(home, {"list", "show", home.Path("none.list")}).status, 1);
    EXPECT_EQ(RunIn(home, {"list", "show"}).status, 2);
    // An output that is not a regular file is refused and left as it is.
    ASSERT_EQ(::mkfifo(QFile::encodeName(home.Path("pipe.xml")).constData(), 0600), 0);
    const CliRun toPipe = RunIn(home, {"list", "convert", home.Path("in.list"), home.Path("pipe.xml")});
    EXPECT_EQ(toPipe.status, 1);
    EXPECT_TRUE(toPipe.err.contains("not a regular file")) << toPipe.err.toStdString();
    EXPECT_FALSE(QFileInfo(home.Path("pipe.xml")).isFile());
    EXPECT_EQ(RunIn(home, {"list", "convert", home.Path("in.list"), "/dev/null"}).status, 1);
    // A link planted at the output is replaced, never written through.
    home.Write("elsewhere/notes.txt", "precious");
    ASSERT_TRUE(QFile::link(home.Path("elsewhere/notes.txt"), home.Path("planted.list")));
    EXPECT_EQ(RunIn(home, {"list", "convert", home.Path("in.list"), home.Path("planted.list")}).status, 0);
    EXPECT_EQ(home.Read("elsewhere/notes.txt"), QByteArray("precious"));
    EXPECT_EQ(RunIn(home, {"list", "show", home.Path("planted.list")}).out, shown.out);

    EXPECT_EQ(RunIn(home, {"registry", "check", "http://a/1.pdf"}).status, 1);
    EXPECT_EQ(RunIn(home, {"registry", "add", "http://a/1.pdf"}).status, 0);
    EXPECT_EQ(RunIn(home, {"registry", "add", "http://a/1.pdf"}).status, 0);
    EXPECT_EQ(RunIn(home, {"registry", "check", "http://a/1.pdf"}).status, 0);
    EXPECT_EQ(RunIn(home, {"registry", "count"}).out, QStringLiteral("1\n"));
    EXPECT_EQ(RunIn(home, {"registry", "delete", "http://a/1.pdf"}).status, 0);
    EXPECT_EQ(RunIn(home, {"registry", "delete", "http://a/1.pdf"}).status, 1);
    EXPECT_EQ(RunIn(home, {"registry", "frob", "x"}).status, 2);
}

}  // namespace

namespace {

TEST(CliSearchRules, QueriesAnchorsResolve) {
    TempHome home;
    const CliRun pdfOnly =
        RunIn(home, {"queries", "-k", "report", "-k", "report", "--engines", "pdf", "--formats", "pdf"});
    EXPECT_EQ(pdfOnly.out.count('\n'), 11);  // the second "report" adds nothing new
    const CliRun google = RunIn(home, {"queries", "-k", "a b", "--engines", "google", "--formats", "other",
                                       "--other-ext", "djvu", "--time", "2"});
    EXPECT_TRUE(
        google.out.startsWith("https://www.google.com.hk/search?q=a%20b&num=50&as_filetype=djvu&start=0&"
                              "client=aff-cs-maxthon&as_qdr=w\n"));
    EXPECT_EQ(RunIn(home, {"queries", "--time", "5"}).status, 2);
    EXPECT_EQ(RunIn(home, {"queries", "--formats", "exe"}).status, 2);
    home.Write("key.list", "saved\n");
    EXPECT_TRUE(RunIn(home, {"queries", "--engines", "baidu"}).out.contains("(saved)"));
    EXPECT_EQ(RunIn(home, {"queries", "--other-engine", "example.org", "--engines", "yahoo", "-k", "x",
                           "--formats", "txt"})
                  .out.split('\n', Qt::SkipEmptyParts)
                  .last(),
              "http://example.org");

    home.Write("page.html",
               QString::fromUtf8("<a href=\"docs/a.pdf\">年报\t2016</a><a href=\"#top\">top</a>").toUtf8());
    EXPECT_EQ(RunIn(home, {"anchors", home.Path("page.html"), "--url", "http://h.example/site/p.html"}).out,
              QString::fromUtf8("年报 2016\thttp://h.example/site/docs/a.pdf\ntop\t\n"));
    EXPECT_EQ(RunIn(home, {"anchors", home.Path("missing.html"), "--url", "http://h/"}).status, 1);
    EXPECT_EQ(RunIn(home, {"resolve", "http://h.example/x/y.html", "../f.pdf"}).out,
              "http://h.example/f.pdf\n");
}

}  // namespace
