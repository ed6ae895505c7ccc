// The files of a support archive: what is said where something is missing, broken or not a file.
#include "quorvanectl/support/support_files.h"

#include "quorvanectl/support/secrets.h"

#include "frame/app_paths.h"
#include "support/file_kinds.h"
#include "support/file_tree.h"
#include "support/platform.h"
#include "support/staged_main.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

using support::FileTree;

class SupportFilesTest : public QObject {
    Q_OBJECT

private:
    QScopedPointer<QTemporaryDir> folder;

    QString path(const QString &name) const;
    QString toldPath(const QString &name) const;
    FileTree files(bool keepHomePaths = false) const;
    QJsonObject settings() const;
    void runSql(const QStringList &statements) const;

private Q_SLOTS:
    void init();
    void namesInTheirOrder();
    void logs_data();
    void logs();
    void pipesAndDevicesAreNotWaitedFor_data();
    void pipesAndDevicesAreNotWaitedFor();
    void aDatabaseThatAnotherProgramHolds();
    void databasesThatAreNone_data();
    void databasesThatAreNone();
    void tablesThatAreMissing_data();
    void tablesThatAreMissing();
    void aViewInTheSettingsPlaceIsNotRead();
    void listings_data();
    void listings();
    void rightsOwnersAndEmptyFoldersAreListed();
    void linksAreNamedAndNotRead();
    void factsOfTheMachine();
    void aKeyThatIsNoneHasNoFingerprint();
    void theSelectedProjectElsewhereIsListed_data();
    void theSelectedProjectElsewhereIsListed();
    void whatElseIsInstalledIsListed();
    void findingsOfEachProject();
    void aLibraryThatIsMissingIsSaid();
    void secretsInTexts_data();
    void secretsInTexts();
    void nothingIsMade();
    void pathsOfUsers_data();
    void pathsOfUsers();
    void thisUsersFolderWhereverItLies_data();
    void thisUsersFolderWhereverItLies();
};

QString SupportFilesTest::path(const QString &name) const {
    return folder->filePath(name);
}

// On Windows a folder for a time lies in the user's own.
QString SupportFilesTest::toldPath(const QString &name) const {
    return ctl::withoutHomePaths(path(name));
}

FileTree SupportFilesTest::files(bool keepHomePaths) const {
    AppPaths::inspect(path("pc/bin"));
    FileTree found;
    for (const ctl::SupportFile &file : ctl::supportFiles({{path("data")}, keepHomePaths, {}}))
        found.insert(file.name, file.content);
    return found;
}

QJsonObject SupportFilesTest::settings() const {
    return QJsonDocument::fromJson(files().value("settings.json")).object();
}

void SupportFilesTest::runSql(const QStringList &statements) const {
    {
        QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "test");
        database.setDatabaseName(path("data/Quorvane.db"));
        QVERIFY(database.open());
        for (const QString &statement : statements)
            QVERIFY2(QSqlQuery(database).exec(statement), qPrintable(statement));
    }
    QSqlDatabase::removeDatabase("test");
}

void SupportFilesTest::init() {
    folder.reset(new QTemporaryDir);
    support::writeTree(folder->path(), {{"pc/bin/config/", ""}, {"data/", ""}});
}

void SupportFilesTest::namesInTheirOrder() {
    AppPaths::inspect(path("pc/bin"));
    QStringList names;
    for (const ctl::SupportFile &file : ctl::supportFiles({{path("data")}, false, {}}))
        names.append(file.name);
    QCOMPARE(names, QStringList({"launcher.log", "versions.json", "machine.json", "settings.json",
                                 "installation.txt", "projects.txt", "data.txt", "findings.txt"}));
}

void SupportFilesTest::logs_data() {
    QTest::addColumn<FileTree>("data");
    QTest::addColumn<QByteArray>("shown");
    const auto refusal = [](const char *elsewhere, const char *windows) {
        return QStringLiteral("(%1)\n").arg(support::systemText(elsewhere, windows)).toUtf8();
    };
    QTest::newRow("none") << FileTree() << refusal("No such file or directory", "File not found.");
    QTest::newRow("an empty one") << FileTree{{"launcher.log", ""}} << QByteArray();
    QTest::newRow("one line") << FileTree{{"launcher.log", "a\n"}} << QByteArray("a\n");
    QTest::newRow("a last line without its end")
        << FileTree{{"launcher.log", "a\nb"}} << QByteArray("a\nb");
    QTest::newRow("Chinese") << FileTree{{"launcher.log", "产线\n"}} << QByteArray("产线\n");
    QTest::newRow("bytes that are no text")
        << FileTree{{"launcher.log", "a\xff\n"}} << QByteArray("a\xEF\xBF\xBD\n");
    QTest::newRow("paths of users") << FileTree{{"launcher.log", "/home/max/p C:\\Users\\Max\\p\n"}}
                                    << QByteArray("~/p ~\\p\n");
    QTest::newRow("a folder in its place")
        << FileTree{{"launcher.log/a", ""}}
        << refusal("file to open is a directory", "Access denied.");
}

void SupportFilesTest::logs() {
    QFETCH(FileTree, data);
    support::writeTree(path("data"), data);
    QTEST(files().value("launcher.log"), "shown");
}

void SupportFilesTest::pipesAndDevicesAreNotWaitedFor_data() {
    QTest::addColumn<QString>("target"); // of a link; empty for a pipe
    QTest::newRow("a pipe") << "";
    QTest::newRow("a device that never ends") << "/dev/zero";
}

void SupportFilesTest::pipesAndDevicesAreNotWaitedFor() {
    QFETCH(QString, target);
    if (support::onWindows)
        QSKIP("neither pipes nor devices lie in folders there");
    for (const QString &name : {path("data/launcher.log"), path("data/Quorvane.db")})
        QVERIFY(target.isEmpty() ? support::makePipe(name) : support::makeLink(target, name));
    const FileTree found = files();
    QCOMPARE(found.value("launcher.log"), QByteArray("(not a regular file)\n"));
    QCOMPARE(QJsonDocument::fromJson(found.value("settings.json")).object(),
             QJsonObject({{"error", "not a regular file"}}));
}

void SupportFilesTest::aDatabaseThatAnotherProgramHolds() {
    runSql({"CREATE TABLE app_settings (key TEXT, value TEXT)",
            "INSERT INTO app_settings VALUES('ui/locale','en')"});
    {
        QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "holder");
        database.setDatabaseName(path("data/Quorvane.db"));
        QVERIFY(database.open() && QSqlQuery(database).exec("BEGIN EXCLUSIVE"));
        const QJsonObject found = settings();
        QCOMPARE(found.keys(), QStringList("error"));
        QVERIFY(found["error"].toString().contains("database is locked"));
    }
    QSqlDatabase::removeDatabase("holder");
}

void SupportFilesTest::databasesThatAreNone_data() {
    QTest::addColumn<FileTree>("data");
    QTest::addColumn<bool>("isError"); // else it is one without rows
    QTest::newRow("none") << FileTree() << true;
    QTest::newRow("a folder") << FileTree{{"Quorvane.db/a", ""}} << true;
    QTest::newRow("an empty file") << FileTree{{"Quorvane.db", ""}} << false;
    QTest::newRow("a text") << FileTree{{"Quorvane.db", "no database, but long enough"}} << false;
    QTest::newRow("the beginning of one")
        << FileTree{{"Quorvane.db", QByteArray("SQLite format 3\0", 16)}} << false;
}

void SupportFilesTest::databasesThatAreNone() {
    QFETCH(FileTree, data);
    QFETCH(bool, isError);
    support::writeTree(path("data"), data);
    const FileTree before = support::readTree(path("data"));
    const QJsonObject found = settings();
    QCOMPARE(found.keys(), QStringList(isError ? "error" : "recent_projects"));
    QVERIFY(!isError || !found["error"].toString().isEmpty());
    QCOMPARE(found["recent_projects"].toArray().size(), 0);
    QCOMPARE(support::readTree(path("data")), before);
}

void SupportFilesTest::tablesThatAreMissing_data() {
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QJsonObject>("expected");
    const QString makeSettings = "CREATE TABLE app_settings (key TEXT, value TEXT)";
    const QString makeRecent = "CREATE TABLE recent_projects (yslib_path TEXT, display_name TEXT, "
                               "last_opened INTEGER)";
    const auto with = [](QJsonObject settings, const QJsonArray &recent) {
        settings.insert("recent_projects", recent);
        return settings;
    };
    QTest::newRow("both") << QStringList{"CREATE TABLE other (a TEXT)"} << with({}, {});
    QTest::newRow("the recent projects")
        << QStringList{makeSettings, "INSERT INTO app_settings VALUES('ui/locale','en')"}
        << with({{"ui/locale", "en"}}, {});
    QTest::newRow("the settings")
        << QStringList{makeRecent, "INSERT INTO recent_projects VALUES('/p/a.yslib','a',1)"}
        << with({}, {QJsonValue(QJsonArray{"/p/a.yslib", "a", "1"})});
    QTest::newRow("none, the latest project first")
        << QStringList{makeSettings, makeRecent,
                       "INSERT INTO recent_projects VALUES('/p/a.yslib','a',1)",
                       "INSERT INTO recent_projects VALUES('/p/b.yslib',NULL,2)"}
        << with({}, {QJsonArray{"/p/b.yslib", "", "2"}, QJsonArray{"/p/a.yslib", "a", "1"}});
    QTest::newRow("none, and what others keep there stays there")
        << QStringList{makeSettings, "INSERT INTO app_settings VALUES('password','secret')",
                       "INSERT INTO app_settings VALUES('UI/LOCALE','secret')",
                       "INSERT INTO app_settings VALUES('update/online_skipped_at','7')"}
        << with({{"update/online_skipped_at", "7"}}, {});
    QTest::newRow("none, with a column of another table's")
        << QStringList{makeSettings, "CREATE TABLE recent_projects (path TEXT)",
                       "INSERT INTO recent_projects VALUES('secret')"}
        << with({}, {});
}

void SupportFilesTest::tablesThatAreMissing() {
    QFETCH(QStringList, statements);
    runSql(statements);
    QTEST(settings(), "expected");
}

// Nobody waits for a table that never ends.
void SupportFilesTest::aViewInTheSettingsPlaceIsNotRead() {
    runSql({"CREATE VIEW app_settings(key,value) AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
            "SELECT x+1 FROM c) SELECT x,x FROM c"});
    QCOMPARE(settings(), QJsonObject({{"error", "holds a view or a trigger for the settings"}}));
}

void SupportFilesTest::listings_data() {
    QTest::addColumn<FileTree>("projects");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("no folder") << FileTree() << QStringList();
    QTest::newRow("an empty one") << FileTree{{"projects/", ""}} << QStringList();
    QTest::newRow("in the order of their names, hidden ones too")
        << FileTree{{"projects/b.ys", "1"}, {"projects/a/c.ys", "1"}, {"projects/.seed", ""}}
        << QStringList{".seed", "a/", "a/c.ys", "b.ys"};
    QTest::newRow("Chinese") << FileTree{{QStringLiteral("projects/产线 三/主.ys"), "1"}}
                             << QStringList{QStringLiteral("产线 三/"),
                                            QStringLiteral("产线 三/主.ys")};
}

void SupportFilesTest::listings() {
    QFETCH(FileTree, projects);
    QFETCH(QStringList, names);
    support::writeTree(path("pc/USER"), projects);
    const QStringList lines = QString::fromUtf8(files().value("projects.txt")).split('\n');
    QCOMPARE(lines.first(), "Projects: " + toldPath("pc/USER/projects"));
    QCOMPARE(lines.last(), QString());
    QStringList listed;
    for (const QString &line : lines.mid(1, lines.size() - 2)) {
        const QString name = line.section("  ", -1);
        QVERIFY2(name.endsWith('/')
                     ? line.startsWith("(folder) ") || line.startsWith("(empty folder) ")
                     : line.indexOf(' ') == 64, // behind the hash
                 qPrintable(line));
        listed.append(name);
    }
    QCOMPARE(listed, names);
}

// Windows tells neither rights of a group nor owners by numbers.
void SupportFilesTest::rightsOwnersAndEmptyFoldersAreListed() {
    support::writeTree(path("data"), {{"a/x", "1"}, {"b/", ""}});
    QVERIFY(QFile::setPermissions(path("data/a/x"), QFile::ReadOwner | QFile::WriteOwner |
                                                        QFile::ExeGroup | QFile::ReadOther));
    const QFileInfo info(path("data/a/x"));
    const QString owners = QString("%1:%2").arg(info.ownerId()).arg(info.groupId());
    const QString text = files().value("data.txt");
    const auto lineOf = [&](const QString &name) {
        return text.split('\n').filter(QRegularExpression("  " + name + '$')).value(0);
    };
    const QString told = support::onWindows ? "Z rw-rw-rw- -:-" : "Z rw---xr-- " + owners;
    QVERIFY2(lineOf("a/x").endsWith(told + "  a/x"), qPrintable(text));
    QVERIFY2(lineOf("a/").startsWith("(folder)            0 "), qPrintable(text));
    QVERIFY2(lineOf("b/").startsWith("(empty folder)            0 "), qPrintable(text));
}

void SupportFilesTest::factsOfTheMachine() {
    const QByteArray der("a public key");
    support::writeTree(path("pc/bin/config"),
                       {{"update.pub", "-----BEGIN PUBLIC KEY-----\n" + der.toBase64() +
                                           "\n-----END PUBLIC KEY-----\n"}});
    qputenv("QUORVANE_DEV", "1");
    qputenv("https_proxy", "somebody:pass/word@proxy.example:3128");
    const QJsonObject told = QJsonDocument::fromJson(files().value("machine.json")).object();
    qunsetenv("QUORVANE_DEV");
    qunsetenv("https_proxy");
    QCOMPARE(told.keys(),
             QStringList({"environment", "memory", "places", "screens", "time", "update"}));
    QCOMPARE(told["environment"].toObject()["QUORVANE_DEV"].toString(), QString("1"));
    QCOMPARE(told["environment"].toObject()["https_proxy"].toString(),
             QString("(left out)@proxy.example:3128"));
    QVERIFY(told["memory"].toObject()["totalBytes"].toDouble() > 1e6);
    QCOMPARE(told["places"].toObject().keys(), QStringList({"data", "projects", "temporary"}));
    const QJsonObject data = told["places"].toObject()["data"].toObject();
    QCOMPARE(data["path"].toString(), toldPath("data"));
    QVERIFY(!data["fileSystem"].toString().isEmpty() && data["freeBytes"].toDouble() > 0);
    QVERIFY(data["exists"].toBool() && data["writable"].toBool());
    QVERIFY(!told["places"].toObject()["projects"].toObject()["exists"].toBool());
    QVERIFY(!told["time"].toObject()["zone"].toString().isEmpty());
    QCOMPARE(told["update"].toObject()["keyFingerprint"].toString(),
             QString(QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex()));
    QVERIFY(told["update"].toObject()["address"].toString().startsWith("https://"));
}

void SupportFilesTest::aKeyThatIsNoneHasNoFingerprint() {
    support::writeTree(path("pc/bin/config"), {{"update.pub", "no key"}});
    const QJsonObject told = QJsonDocument::fromJson(files().value("machine.json")).object();
    QCOMPARE(told["update"].toObject()["keyFingerprint"].toString(), QString());
}

void SupportFilesTest::theSelectedProjectElsewhereIsListed_data() {
    QTest::addColumn<QString>("selected"); // "@" stands for the folder of all
    QTest::addColumn<QString>("told");     // its file begins so; empty: there is none
    QTest::newRow("none") << ""
                          << "";
    QTest::newRow("among the others") << "@/pc/USER/projects/line/line.yslib"
                                      << "";
    QTest::newRow("elsewhere") << "@/far/line.yslib"
                               << "Selected project: @/far\n(folder) ";
    QTest::newRow("in a folder whose name begins so") << "@/pc/USER/projects2/line.yslib"
                                                      << "Selected project: @/pc/USER/projects2\n";
    QTest::newRow("by a path that is none from the root") << "far/line.yslib"
                                                          << "";
    QTest::newRow("among the others, by a way around")
        << "@/pc/USER/other/../projects/line/line.yslib"
        << "";
    QTest::newRow("elsewhere, and gone") << "@/none/line.yslib"
                                         << "Selected project: @/none\n";
    const QString drive = support::rootedBeside(QDir::homePath(), "/");
    for (const QString &root : {drive, drive.toLower()})
        QTest::addRow("beside the folders of all users, %s", qPrintable(root))
            << root + "line.yslib"
            << "Selected project: " + root + "\n(not listed: the folder of a user lies in it)\n";
}

void SupportFilesTest::theSelectedProjectElsewhereIsListed() {
    QFETCH(QString, selected);
    QFETCH(QString, told);
    support::writeTree(path("far"), {{"a/b.csv", "1"}, {"line.yslib", "{}"}});
    runSql({"CREATE TABLE app_settings (key TEXT, value TEXT)",
            "INSERT INTO app_settings VALUES('default_project_path','" +
                selected.replace('@', folder->path()) + "')"});
    const FileTree found = files(true);
    QCOMPARE(found.contains("selected.txt"), !told.isEmpty());
    QVERIFY2(found.value("selected.txt").startsWith(told.replace('@', folder->path()).toUtf8()),
             found.value("selected.txt"));
    QCOMPARE(found.value("selected.txt").contains("  a/b.csv\n"), selected.contains("/far/"));
    QCOMPARE(found.value("findings.txt").contains("line.yslib"), !told.isEmpty());
}

void SupportFilesTest::whatElseIsInstalledIsListed() {
    support::writeTree(path("pc"),
                       {{"Runtime/a.dll", "1"}, {"python/b.py", "1"}, {"other/c", "1"}});
    const QString text = files(true).value("installation.txt");
    const QString program = "Installation: " + path("pc/bin") + '\n';
    QVERIFY2(text.startsWith(program), qPrintable(text));
    QVERIFY2(text.contains("\nRuntime: " + path("pc/Runtime") + '\n'), qPrintable(text));
    QVERIFY2(text.contains("  a.dll\npython: " + path("pc/python") + '\n'), qPrintable(text));
    QVERIFY2(text.endsWith("  b.py\n") && !text.contains("other"), qPrintable(text));
}

void SupportFilesTest::findingsOfEachProject() {
    support::writeTree(path("pc/USER/projects"), {{"a/a.yslib", "{"}, {"b/notes.txt", ""}});
    QCOMPARE(QString::fromUtf8(files(true).value("findings.txt")),
             path("pc/USER/projects/a/a.yslib") +
                 "\n[Error] yslib: JSON 无效：unterminated object\n");
}

void SupportFilesTest::aLibraryThatIsMissingIsSaid() {
    AppPaths::inspect(path("pc/bin"));
    const auto found = ctl::supportFiles({{path("data")}, false, "FunctionLib.ini: no such file"});
    QCOMPARE(found.last().content, QByteArray("(FunctionLib.ini: no such file)\n"));
}

void SupportFilesTest::secretsInTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a nonce") << "--nonce=0123456789abcdef --project=/p"
                             << "--nonce=(left out) --project=/p";
    QTest::newRow("a nonce behind a blank") << "--nonce 0123"
                                            << "--nonce (left out)";
    QTest::newRow("a user") << "at https://max@host/p"
                            << "at https://(left out)@host/p";
    QTest::newRow("a user and a password") << "https://max:geheim@host:8443/p"
                                           << "https://(left out)@host:8443/p";
    QTest::newRow("a password with an at sign") << "ftp://a:b@c@host"
                                                << "ftp://(left out)@host";
    QTest::newRow("a token") << "(https://host/m.json?token=abc&x=1)"
                             << "(https://host/m.json?(left out)";
    QTest::newRow("a fragment") << "https://host/m#secret end"
                                << "https://host/m#(left out) end";
    QTest::newRow("both, in quotes") << R"("https://a:b@host/?t=1", 2)"
                                     << R"x("https://(left out)@host/?(left out)", 2)x";
    QTest::newRow("with slashes as JSON may write them") << R"(https:\/\/a:b@host\/m)"
                                                         << R"x(https:\/\/(left out)@host\/m)x";
    QTest::newRow("two in a line") << "http://a@h http://b@h"
                                   << "http://(left out)@h http://(left out)@h";
    QTest::newRow("an address without any") << "https://host/a@b/m.json"
                                            << "https://host/a@b/m.json";
    QTest::newRow("a password with a hash") << "at http://max:ge#heim@host/m?t=1 end"
                                            << "at http://(left out) end";
    QTest::newRow("a password with a question mark") << "http://max:ge?heim@host, b"
                                                     << "http://(left out) b";
    QTest::newRow("a password with a slash") << "rtsp://max:ge/heim@camera/1"
                                             << "rtsp://(left out)";
    QTest::newRow("a port before an at sign") << "https://host:8443/a@b https://[fe80::1]:80/a@b"
                                              << "https://host:8443/a@b https://[fe80::1]:80/a@b";
    QTest::newRow("without a scheme") << "proxy max:ge!heim@proxy.example:3128"
                                      << "proxy (left out)@proxy.example:3128";
    QTest::newRow("on a share") << "//max:geheim@nas/line3"
                                << "//(left out)@nas/line3";
    QTest::newRow("with one slash, as a link's target") << "/line/smb:/max:geheim@nas/share"
                                                        << "/line/smb:/(left out)@nas/share";
    QTest::newRow("a text that went through already")
        << "http://(left out)@h http://h/?(left out) --nonce=(left out)"
        << "http://(left out)@h http://h/?(left out) --nonce=(left out)";
    QTest::newRow("a question") << "What? a@b #1"
                                << "What? a@b #1";
}

void SupportFilesTest::secretsInTexts() {
    QFETCH(QString, text);
    QTEST(ctl::withoutSecrets(text), "expected");
}

void SupportFilesTest::linksAreNamedAndNotRead() {
    support::writeTree(folder->path(), {{"secret/key.pem", "secret"}, {"data/a", "1"}});
    if (!support::makeLink(path("secret/key.pem"), path("data/link")))
        QSKIP("Wine makes no links");
    QVERIFY(support::makeLink(path("secret"), path("data/folder")));
    QVERIFY(support::makeLink(path("none"), path("data/nowhere")));
    const QString text = files().value("data.txt");
    QVERIFY2(text.contains("\nlink to " + path("secret/key.pem") + ' '), qPrintable(text));
    QVERIFY2(!text.contains("folder/key.pem"), qPrintable(text));
    QCOMPARE(text.count("2bb80d537b1da3e38bd30361aa855686bde0eacd7162fef6a25fe97bf527a25b"), 0);
}

void SupportFilesTest::nothingIsMade() {
    const FileTree before = support::readTree(folder->path());
    (void)files();
    QCOMPARE(support::readTree(folder->path()), before);
}

void SupportFilesTest::pathsOfUsers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing") << ""
                             << "";
    QTest::newRow("a folder of a Mac") << "/Users/max/p"
                                       << "~/p";
    QTest::newRow("a blank in a name before a slash") << "/home/max muster/p"
                                                      << "~/p";
    QTest::newRow("a blank behind a name at the end") << "see /home/max and go"
                                                      << "see ~ and go";
    QTest::newRow("with backslashes doubled twice") << R"(C:\\\\Users\\\\Max\\\\p)"
                                                    << R"(~\\\\p)";
    QTest::newRow("a small drive") << R"(d:\Users\max)"
                                   << "~";
    QTest::newRow("in letters of another case") << R"(c:\users\Max\p)"
                                                << R"(~\p)";
    QTest::newRow("a short name of Windows") << R"(C:\Users\MAXMUS~1\p)"
                                             << R"(~\p)";
    QTest::newRow("in quotes") << R"("/home/max")"
                               << R"("~")";
    QTest::newRow("Chinese") << QStringLiteral("/home/张三/p") << "~/p";
    QTest::newRow("two lines") << "/home/a/x\n/home/b/y\n"
                               << "~/x\n~/y\n";
    QTest::newRow("a folder called home elsewhere") << "/srv/homes/max"
                                                    << "/srv/homes/max";
    QTest::newRow("the folder of all users alone") << "/home/"
                                                   << "/home/";
    QTest::newRow("a drive without users") << R"(C:\Windows\System32)"
                                           << R"(C:\Windows\System32)";
}

void SupportFilesTest::pathsOfUsers() {
    QFETCH(QString, text);
    QTEST(ctl::withoutHomePaths(text), "expected");
}

void SupportFilesTest::thisUsersFolderWhereverItLies_data() {
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("anywhere") << QByteArray("/srv/people/max") << "at /srv/people/max/p"
                              << "at ~/p";
    QTest::newRow("at the end") << QByteArray("/srv/max") << "in /srv/max"
                                << "in ~";
    QTest::newRow("in quotes") << QByteArray("/srv/max") << "'/srv/max'"
                               << "'~'";
    QTest::newRow("a longer name is another's") << QByteArray("/srv/max") << "/srv/maxim/p"
                                                << "/srv/maxim/p";
    QTest::newRow("so is one with a point behind") << QByteArray("/srv/max") << "/srv/max.old/p"
                                                   << "/srv/max.old/p";
    QTest::newRow("so is one with a dash behind") << QByteArray("/srv/max") << "/srv/max-2/p"
                                                  << "/srv/max-2/p";
    QTest::newRow("letters that search means otherwise")
        << QByteArray("/srv/a.b+c(d)") << "/srv/a.b+c(d)/p /srv/axb+c(d)/p"
        << "~/p /srv/axb+c(d)/p";
    QTest::newRow("of the system itself") << QByteArray("/") << "/etc/hosts"
                                          << "/etc/hosts";
}

void SupportFilesTest::thisUsersFolderWhereverItLies() {
    QFETCH(QByteArray, home);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    if (support::onWindows && text == expected)
        QSKIP("whatever lies beside a user's folder there is another user's, and is left out too");
    if (support::onWindows) // which takes it from no variable
        text.replace(home, QDir::homePath());
    const QByteArray before = qgetenv("HOME");
    qputenv("HOME", home);
    const QString told = ctl::withoutHomePaths(text);
    qputenv("HOME", before);
    QCOMPARE(told, expected);
}

QUORVANE_TEST_MAIN(QCoreApplication, SupportFilesTest)
#include "support_files_test.moc"
