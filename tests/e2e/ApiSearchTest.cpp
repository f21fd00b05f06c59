#include <gtest/gtest.h>

#include <QEventLoop>
#include <QSet>
#include <QTextStream>
#include <QTimer>

#include "ApiWeb.h"
#include "SearchRun.h"
#include "TempHome.h"
#include "app/Session.h"
#include "cli/CliApp.h"
#include "net/CurlSetup.h"

namespace {

using K = SettingKey;

const char* const kSecrets[] = {"GOOGLE-KEY-4b1d", "CX-77aa", "BRAVE-TOKEN-9c3e", "owner@mail.test",
                                "pa55-w0rd"};

// Written from each service's documentation: a page with one document, naming a further page.
std::string GooglePage(const std::string& link) {
    return R"({"kind": "customsearch#search", "queries": {"request": [{"startIndex": 1}],
        "nextPage": [{"startIndex": 11}]}, "searchInformation": {"totalResults": "25"},
        "items": [{"kind": "customsearch#result", "title": "Annual report", "link": ")" +
           link + R"(", "mime": "application/pdf", "fileFormat": "PDF/Adobe Acrobat"}]})";
}
// No "items" at all: the documented answer for a page past the last result.
const char kGoogleEmpty[] = R"({"kind": "customsearch#search", "queries": {"request": [{"startIndex": 21}]},
    "searchInformation": {"totalResults": "0"}})";
std::string BravePage(const std::string& link) {
    return R"({"type": "search", "query": {"original": "k filetype:pdf", "more_results_available": true},
        "web": {"type": "search", "results": [{"title": "Brave report", "url": ")" +
           link + R"(", "description": "x"}]}})";
}
const char kBraveEmpty[] =
    R"({"type": "search", "query": {"more_results_available": false}, "web": {"type": "search", "results": []}})";
std::string SearxPage(const std::string& link) {
    return R"({"query": "k filetype:pdf", "results": [{"url": ")" + link +
           R"(", "title": "Searx report", "engine": "bing"}], "unresponsive_engines": [["google", "CAPTCHA"]]})";
}
const char kSearxEmpty[] = R"({"query": "k", "results": [], "unresponsive_engines": []})";

class ApiSearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!web.Ready()) GTEST_SKIP() << "openssl could not make the test certificates";
        home.Write("config/Setting.ini",
                   "[Engines]\nGoogleApiKey=GOOGLE-KEY-4b1d\nGoogleCx=CX-77aa\nBraveApiKey=BRAVE-TOKEN-9c3e\n"
                   "OpenAlexMailto=owner@mail.test\nSearxngUrls=http://user:pa55-w0rd@searx-a.test, "
                   "http://searx-b.test/\n");
        session.Start();
        Options& options = session.GetOptions();
        UntickEverySetting(options);
        options.SetCommittedInt(K::FormatPdf, 1);
        options.SetCommittedInt(K::SearchThreads, 4);
        for (K engine : {K::EngineSearxng, K::EngineGoogleApi, K::EngineBraveApi, K::EngineOpenAlex})
            options.SetCommittedInt(engine, 1);
        session.Search().SetDelayCap(0);
        session.Keywords().AddKeyword("k");
    }
    void TearDown() override { CurlSetup::ReleaseThreadHandle(); }

    bool RunSearch() { return RunSearchToEnd(session); }
    EngineTally Tally(const QString& engine) { return TallyOf(session, engine); }
    QSet<QString> Links() { return LinksOf(session); }

    void ExpectNoSecretIn(const QByteArray& text) {
        for (const char* secret : kSecrets) EXPECT_FALSE(text.contains(secret)) << secret;
    }

    ApiWeb web;
    TempHome home;
    Session session{home.Path()};
};

TEST_F(ApiSearchTest, EveryApiEnginePagesToItsEndAndGivesRows) {
    const std::string savedGoogle = ApiWeb::Saved("google-cse/open-webui_open-webui__lectures.json");
    const std::string savedBrave = ApiWeb::Saved("brave/open-webui_open-webui__python.json");
    const std::string savedSearx = ApiWeb::Saved("searxng/stevezau_shortlist__severance-similar.json");
    const std::string openAlex1 = ApiWeb::Saved("openalex/rkrug_openalexPro__keypaper-page1.json");
    const std::string openAlexEmpty = ApiWeb::Saved("openalex/rkrug_openalexPro__keypaper-page2-empty.json");
    if (savedGoogle.empty() || openAlex1.empty()) GTEST_SKIP() << "saved API answers not found";
    web.Script("www.googleapis.com", 1, {200, GooglePage("http://files.test/google.pdf")});
    web.Script("www.googleapis.com", 2, {200, savedGoogle});
    web.Script("www.googleapis.com", 3, {200, kGoogleEmpty});
    web.Script("api.search.brave.com", 1, {200, BravePage("http://files.test/brave.pdf")});
    web.Script("api.search.brave.com", 2, {200, savedBrave});
    web.Script("api.search.brave.com", 3, {200, kBraveEmpty});
    // The saved first page's cursor leads to page 2; the stand-in serves the saved empty page there.
    web.Script("api.openalex.org", 1, {200, openAlex1});
    web.Script("api.openalex.org", 99, {200, openAlexEmpty});
    // One instance is overrun and rests; the other serves every page.
    web.ScriptAll("searx-a.test", {429, "Too Many Requests"});
    web.Script("searx-b.test", 1, {200, SearxPage("http://files.test/searx.pdf")});
    web.Script("searx-b.test", 2, {200, savedSearx});
    web.Script("searx-b.test", 3, {200, kSearxEmpty});

    ASSERT_TRUE(RunSearch());
    EXPECT_EQ(Links(), QSet<QString>({"http://files.test/google.pdf", "http://files.test/brave.pdf",
                                      "http://files.test/searx.pdf", "https://peerj.com/articles/4375.pdf"}));
    // Pages until the empty one, and not one further.
    EXPECT_EQ(web.RequestsTo("www.googleapis.com"), 3);
    EXPECT_EQ(web.RequestsTo("api.search.brave.com"), 3);
    EXPECT_EQ(web.RequestsTo("api.openalex.org"), 2);
    EXPECT_EQ(web.RequestsTo("searx-a.test"), 1);
    EXPECT_EQ(web.RequestsTo("searx-b.test"), 3);
    EXPECT_EQ(Tally("google-api").pagesFetched, 3);
    EXPECT_EQ(Tally("google-api").hits, 11);
    EXPECT_EQ(Tally("searxng").hits, 7);
    EXPECT_FALSE(Tally("searxng").blocked);
    for (const ApiWeb::Request& request : web.Requests()) {
        const bool sentKeys =
            request.host == "www.googleapis.com"
                ? request.target.find("key=GOOGLE-KEY-4b1d&cx=CX-77aa") != std::string::npos &&
                      request.target.find("fileType=pdf") != std::string::npos
            : request.host == "api.search.brave.com" ? request.token == "BRAVE-TOKEN-9c3e"
            : request.host == "api.openalex.org"
                ? request.target.find("mailto=owner%40mail.test") != std::string::npos
                : request.target.find("format=json") != std::string::npos;
        EXPECT_TRUE(sentKeys) << request.host << request.target;
    }
    const QByteArray log = home.Read("run.log");
    EXPECT_TRUE(log.contains("google (CAPTCHA)"));  // the instance's unresponsive engines
    EXPECT_TRUE(log.contains("startpage (Suspended: CAPTCHA)"));
    EXPECT_TRUE(log.contains("http://user:********@searx-a.test"));  // the instance that rests
    ExpectNoSecretIn(log);
}

TEST_F(ApiSearchTest, RefusalsSuspendTheirEngineWithTheServicesReason) {
    // Error objects as each service documents them.
    web.ScriptAll(
        "www.googleapis.com",
        {429,
         R"({"error": {"code": 429, "message": "Quota exceeded for quota metric 'Queries' and limit 'Queries per day'", "status": "RESOURCE_EXHAUSTED"}})"});
    web.ScriptAll(
        "api.search.brave.com",
        {401,
         R"({"type": "ErrorResponse", "error": {"id": "1", "status": 401, "code": "SUBSCRIPTION_TOKEN_INVALID", "detail": "The provided subscription token is invalid."}})"});
    // A 200 that holds an error object is a refusal too.
    web.ScriptAll(
        "api.openalex.org",
        {200,
         R"({"error": "Invalid query parameters error.", "message": "BRAVE-TOKEN-9c3e is not a parameter"})"});
    web.ScriptAll("searx-a.test", {503, "down"});
    web.ScriptAll("searx-b.test", {403, "format json is disabled"});
    // More queries per engine, served one at a time: every one after the refusal is skipped.
    session.GetOptions().SetCommittedInt(K::FormatWord, 1);
    session.GetOptions().SetCommittedInt(K::SearchThreads, 1);
    ASSERT_TRUE(RunSearch());
    EXPECT_TRUE(session.Results().Snapshot().isEmpty());
    for (const char* id : {"google-api", "brave-api", "openalex", "searxng"})
        EXPECT_TRUE(Tally(id).blocked) << id;
    // OpenAlex has one query (PDF); the others' remaining queries are skipped.
    for (const char* id : {"google-api", "brave-api", "searxng"}) EXPECT_EQ(Tally(id).pagesSkipped, 2) << id;
    EXPECT_TRUE(Tally("google-api").reason.contains("RESOURCE_EXHAUSTED"));
    EXPECT_TRUE(Tally("brave-api").reason.contains("SUBSCRIPTION_TOKEN_INVALID"));
    EXPECT_TRUE(Tally("openalex").reason.contains("Invalid query parameters"));
    EXPECT_EQ(web.RequestsTo("www.googleapis.com"), 1);
    EXPECT_EQ(web.RequestsTo("api.search.brave.com"), 1);
    EXPECT_EQ(web.RequestsTo("api.openalex.org"), 1);
    EXPECT_EQ(web.RequestsTo("searx-a.test"), 1);
    EXPECT_EQ(web.RequestsTo("searx-b.test"), 1);
    const QByteArray log = home.Read("run.log");
    EXPECT_TRUE(log.contains("SUBSCRIPTION_TOKEN_INVALID"));
    ExpectNoSecretIn(log);  // a secret echoed by the service is scrubbed too
}

TEST_F(ApiSearchTest, KeysNeverFollowARedirectToAnotherSiteAndLongErrorsLeakNoPartOfOne) {
    // Brave sends its key as a header: a redirect elsewhere is refused, the other site never asked.
    web.RedirectAll("api.search.brave.com", "https://www.googleapis.com/stolen");
    // An error text that echoes the key past the length it is cut to.
    web.ScriptAll("api.openalex.org",
                  {400, R"({"error": "bad request", "message": ")" + std::string(136, 'x') +
                            R"( GOOGLE-KEY-4b1d BRAVE-TOKEN-9c3e"})"});
    web.ScriptAll("www.googleapis.com",
                  {400, R"({"error": {"code": 400, "message": ")" + std::string(141, 'y') +
                            R"( key=GOOGLE-KEY-4b1d"}})"});
    web.ScriptAll("searx-a.test", {503, "down"});
    web.ScriptAll("searx-b.test", {503, "down"});
    ASSERT_TRUE(RunSearch());
    for (const ApiWeb::Request& request : web.Requests()) {
        if (request.host != "api.search.brave.com") {
            EXPECT_EQ(request.token, "") << request.host;
        }
        EXPECT_EQ(request.target.find("stolen"), std::string::npos);
    }
    EXPECT_TRUE(Tally("brave-api").blocked);
    EXPECT_TRUE(Tally("brave-api").reason.contains("redirect")) << Tally("brave-api").reason.toStdString();
    const QByteArray log = home.Read("run.log");
    // Both texts are cut within the key: not even its first characters survive, the scrub comes first.
    EXPECT_FALSE(log.contains("GOOGLE-"));
    EXPECT_TRUE(Tally("openalex").reason.contains("bad request"));
}

TEST_F(ApiSearchTest, MissingKeysDisableTheirEnginesWithoutARequest) {
    home.Write("config/Setting.ini", "[Engines]\nGoogleCx=CX-77aa\n");
    web.ScriptAll("api.openalex.org", {200, R"({"meta": {"next_cursor": null}, "results": []})"});
    ASSERT_TRUE(RunSearch());
    EXPECT_EQ(web.RequestsTo("www.googleapis.com"), 0);
    EXPECT_EQ(web.RequestsTo("api.search.brave.com"), 0);
    EXPECT_EQ(web.RequestsTo("searx-a.test") + web.RequestsTo("searx-b.test"), 0);
    EXPECT_EQ(web.RequestsTo("api.openalex.org"), 1);  // needs no key
    EXPECT_TRUE(Tally("google-api").reason.contains("GoogleApiKey"));
    EXPECT_TRUE(Tally("brave-api").reason.contains("BraveApiKey"));
    EXPECT_TRUE(Tally("searxng").reason.contains("SearxngUrls"));
    EXPECT_TRUE(home.Read("run.log").contains("GoogleApiKey"));
}

TEST_F(ApiSearchTest, HostileAnswersEndTheirQueryAndNothingElse) {
    web.ScriptAll("www.googleapis.com", {200, "{\"items\": [{\"link\": \"http://files.test/cut"});
    std::string huge =
        R"({"type": "search", "web": {"results": [{"url": "http://files.test/huge.pdf", "title": ")" +
        std::string(20 * 1024 * 1024, 'x') + "\"}]}}";
    web.Script("api.search.brave.com", 1, {200, huge});
    web.Script("api.search.brave.com", 2, {200, kBraveEmpty});
    web.ScriptAll("api.openalex.org", {200, R"({"results": {"pdf_url": 5}, "meta": []})"});
    web.ScriptAll("searx-a.test",
                  {200, R"({"results": [{"url": 7}, "x", {"url": "http://files.test/ok.pdf"}]})"});
    web.ScriptAll("searx-b.test",
                  {200, R"({"results": [{"url": 7}, "x", {"url": "http://files.test/ok.pdf"}]})"});
    ASSERT_TRUE(RunSearch());
    EXPECT_EQ(Links(), QSet<QString>({"http://files.test/huge.pdf", "http://files.test/ok.pdf"}));
    const QByteArray log = home.Read("run.log");
    EXPECT_TRUE(log.contains("not JSON"));
    EXPECT_TRUE(log.contains("\"results\" is not a list"));
    EXPECT_TRUE(log.contains("results without a usable address were skipped"));
    // Unreadable answers are not refusals: the engines were not suspended.
    EXPECT_FALSE(Tally("google-api").blocked);
    EXPECT_FALSE(Tally("openalex").blocked);
}

}  // namespace

namespace {

TEST(ApiSearchCli, KeysStayOutOfTheRunLogAndStderr) {
    ApiWeb web;
    if (!web.Ready()) GTEST_SKIP() << "openssl could not make the test certificates";
    TempHome home;
    home.Write("config/Setting.ini",
               "[Engines]\nGoogleApiKey=GOOGLE-KEY-4b1d\nGoogleCx=CX-77aa\nBraveApiKey=BRAVE-TOKEN-9c3e\n"
               "OpenAlexMailto=owner@mail.test\nSearxngUrls=http://searx-b.test\n");
    // Every kind of message a search can give: a refusal that echoes the key, a failing instance, an
    // unreadable answer, a good page.
    web.ScriptAll(
        "www.googleapis.com",
        {400,
         R"({"error": {"code": 400, "message": "API key GOOGLE-KEY-4b1d not valid", "status": "INVALID_ARGUMENT"}})"});
    web.ScriptAll("api.search.brave.com", {200, "{not json"});
    web.ScriptAll("searx-b.test", {500, "GOOGLE-KEY-4b1d"});
    web.Script("api.openalex.org", 1,
               {200, R"({"meta": {"next_cursor": null}, "results": [{"display_name": "P",
        "best_oa_location": {"pdf_url": "http://files.test/p.pdf"}}]})"});
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    CliApp app;
    const int status = app.Run(
        {"--home", home.Path(), "search", "-k", "k", "--engines", "searxng,google-api,brave-api,openalex",
         "--formats", "pdf", "--threads", "2", "--no-deep", "--out", home.Path("out.list")},
        outStream, errStream);
    outStream.flush();
    errStream.flush();
    EXPECT_EQ(status, 0) << err.toStdString();
    EXPECT_TRUE(home.Read("out.list").contains("http://files.test/p.pdf"));
    EXPECT_TRUE(err.contains("google-api")) << err.toStdString();  // the per-engine table
    EXPECT_TRUE(err.contains("INVALID_ARGUMENT")) << err.toStdString();
    const QByteArray log = home.Read("run.log");
    EXPECT_TRUE(log.contains("INVALID_ARGUMENT"));
    for (const char* secret : kSecrets) {
        EXPECT_FALSE(log.contains(secret)) << secret;
        EXPECT_FALSE(err.contains(QString::fromLatin1(secret))) << secret;
        EXPECT_FALSE(out.contains(QString::fromLatin1(secret))) << secret;
    }
}

}  // namespace
