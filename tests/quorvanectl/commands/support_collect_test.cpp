// support collect: what is in the archive, and above all what is not.
#include "quorvanectl/files/unpack.h"
#include "quorvanectl/support/secrets.h"
#include "run_tool.h"
#include "support/file_tree.h"
#include "support/staged_main.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

using support::Answer;
using support::FileTree;

namespace {

// Each of them lies in another place.
const QByteArray secrets[] = {
    "PRIVATE-KEY-BYTES", // beside the public key
    "CONTENT-OF-THE-PROJECT",
    "WORDS-OF-THE-SCRIPT",
    "NONCE-0123",          // in its file
    "0123456789abcdef",    // a nonce in the launch log
    "PASSWORD-OF-THE-LOG", // in an address there
    "TOKEN-OF-THE-LOG",
    "BYTES-OF-A-DUMP",
    "WORDS-OF-THE-PACKAGE",
    "A-PARAMETER-SNAPSHOT", // of another program, in the settings
    "TOKEN-OF-THE-SETTINGS",
    "PASSWORD-OF-THE-PROXY",
    "PASSWORD-OF-THE-CAMERA", // in a project file
    "NOTES-OF-A-BACKUP",
};

// A line PC as it lies on disk, with a secret in each place that must stay there.
struct LinePc {
    QTemporaryDir dir;

    LinePc() {
        qputenv("HOME", QFile::encodeName(dir.filePath("people/max muster")));
        qputenv("https_proxy", "http://max:PASSWORD-OF-THE-PROXY@proxy.example:3128");
        support::writeTree(
            dir.path(),
            {{"pc/bin/Quorvaner", "program"},
             {"pc/bin/config/release_version.json", R"({"runtimePackageVersion": "1.2.3"})"},
             {"pc/bin/config/private.pem", "PRIVATE-KEY-BYTES"},
             {"pc/USER/projects/line3/line3.yslib", "CONTENT-OF-THE-PROJECT"},
             {"pc/bin/config/FunctionLib.ini", "1,foo,0,\n"},
             {"pc/USER/projects/line4/line4.yslib",
              R"({"schemaVersion": 1, "hardware": {"cameras": [{"id": "a", "driver": "b",
"configPath": "rtsp://max:PASSWORD-OF-THE-CAMERA@camera/1"}]}})"},
             {"pc/USER/projects/line4/main.ys", "WORDS-OF-THE-SCRIPT"},
             {"people/max muster/data/update/backup/line3_20261120_164501/notes.txt",
              "NOTES-OF-A-BACKUP"},
             {"people/max muster/data/launcher.log",
              "2026-11-20 03:00:00 Precheck passed for " + home().toUtf8() +
                  "/p/line3.yslib\n"
                  "2026-11-20 03:00:01 Read the update list from the server: "
                  "https://max:PASSWORD-OF-THE-LOG@host/m.json?key=TOKEN-OF-THE-LOG\n"
                  "2026-11-20 03:00:02 Launching LineRunner.exe --parent-pid=7 "
                  "--nonce=0123456789abcdef --locale=en\n"},
             {"people/max muster/data/launch_nonce_7.txt", "NONCE-0123"},
             {"people/max muster/data/dumps/a.dmp", "BYTES-OF-A-DUMP"},
             {"people/max muster/data/update/cache/line3.zip", "WORDS-OF-THE-PACKAGE"}});
        writeSettings();
    }

    QString home() const { return dir.filePath("people/max muster"); }

    // How it is told. Windows does not take the user's folder from a variable; the whole place lies in it.
    QString toldHome() const {
#ifdef Q_OS_WIN
        return ctl::withoutHomePaths(home());
#else
        return "~";
#endif
    }

    void writeSettings() const {
        {
            QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "test");
            database.setDatabaseName(home() + "/data/Quorvane.db");
            QVERIFY(database.open());
            QSqlQuery query(database);
            QVERIFY(query.exec("CREATE TABLE app_settings (key TEXT PRIMARY KEY, value TEXT)"));
            QVERIFY(query.exec("CREATE TABLE recent_projects (yslib_path TEXT PRIMARY KEY,"
                               "display_name TEXT, last_opened INTEGER NOT NULL)"));
            QVERIFY(query.exec("INSERT INTO app_settings VALUES('ui/locale','en')"));
            QVERIFY(query.exec("INSERT INTO app_settings VALUES("
                               "'update/online_skipped_version_fingerprint',"
                               "'https://host/m.json?key=TOKEN-OF-THE-SETTINGS')"));
            QVERIFY(query.exec("INSERT INTO app_settings VALUES('editor','A-PARAMETER-SNAPSHOT')"));
            QVERIFY(query.exec("INSERT INTO app_settings VALUES('default_project_path','" + home() +
                               "/p/line3.yslib')"));
            QVERIFY(query.exec("INSERT INTO recent_projects VALUES('" + home() +
                               "/p/line3.yslib','产线三',7)"));
        }
        QSqlDatabase::removeDatabase("test");
    }

    Answer collect(const QStringList &more = {}) const {
        return support::runProgram(QStringList{"support", "collect", "--out", "s.zip", "--install",
                                               "pc", "--data", home() + "/data"} +
                                       more,
                                   dir.path());
    }

    FileTree archive() const {
        const QTemporaryDir place;
        QString error;
        if (!ctl::unpack(dir.filePath("s.zip"), place.filePath("s"), &error))
            qWarning("%s", qPrintable(error));
        return support::readTree(place.filePath("s"));
    }
};

} // namespace

class SupportCollectTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void holdsWhatSupportAsksFor();
    void holdsNothingElse();
    void keepsHomePathsIfAsked();
    void changesNothing();
    void overwritesOnlyWhenForced();
    void whatIsMissingIsSaid();
    void longLogsAreCutAtALine();
    void refusals();
    void homePaths_data();
    void homePaths();
};

void SupportCollectTest::holdsWhatSupportAsksFor() {
    const LinePc pc;
    const Answer answer = pc.collect();
    const QRegularExpression progress("^(?:collecting: \\d+ s\n)*$"); // on a slow machine
    QVERIFY2(progress.match(answer.err).hasMatch(), qPrintable(answer.err));
    QCOMPARE(answer.status, 0);
    const QString toldHome = pc.toldHome();
    const QByteArray home = toldHome.toUtf8();
    QVERIFY(answer.out.startsWith("s.zip: 9 files\n"));
    const FileTree files = pc.archive();
    QCOMPARE(files.keys(), (QStringList{"data.txt", "findings.txt", "installation.txt",
                                        "launcher.log", "machine.json", "projects.txt",
                                        "selected.txt", "settings.json", "versions.json"}));
    QCOMPARE(files["launcher.log"],
             "2026-11-20 03:00:00 Precheck passed for " + home +
                 "/p/line3.yslib\n"
                 "2026-11-20 03:00:01 Read the update list from the server: "
                 "https://(left out)@host/m.json?(left out)\n"
                 "2026-11-20 03:00:02 Launching LineRunner.exe --parent-pid=7 "
                 "--nonce=(left out) --locale=en\n");
    const auto versions = QJsonDocument::fromJson(files["versions.json"]).object();
    QCOMPARE(versions["runtime"].toString(), QString("1.2.3"));
    QCOMPARE(versions["launcher"].toString(), QString());
    QCOMPARE(QJsonDocument::fromJson(files["settings.json"]).object(),
             (QJsonObject{
                 {"ui/locale", "en"},
                 {"update/online_skipped_version_fingerprint", "https://host/m.json?(left out)"},
                 {"default_project_path", toldHome + "/p/line3.yslib"},
                 {"recent_projects", QJsonArray{QJsonValue(QJsonArray{toldHome + "/p/line3.yslib",
                                                                      "产线三", "7"})}}}));
    const QByteArray hash =
        QCryptographicHash::hash("CONTENT-OF-THE-PROJECT", QCryptographicHash::Sha256).toHex();
    QVERIFY(files["projects.txt"].contains(hash + "           22 "));
    QVERIFY(files["projects.txt"].contains("  line3/line3.yslib\n"));
    QVERIFY(files["installation.txt"].contains("  config/private.pem\n"));
    QVERIFY(files["data.txt"].startsWith("Data: " + home + "/data\n"));
    QVERIFY(files["findings.txt"].contains("引用的文件不存在：rtsp://(left out)@camera/1\n"));
    QVERIFY(files["machine.json"].contains("\"http://(left out)@proxy.example:3128\""));
    QCOMPARE(files["selected.txt"], "Selected project: " + home + "/p\n");
    QVERIFY(files["data.txt"].contains("  update/cache/line3.zip\n"));
}

void SupportCollectTest::holdsNothingElse() {
    const LinePc pc;
    QCOMPARE(pc.collect().status, 0);
    FileTree files = pc.archive();
    QFile zip(pc.dir.filePath("s.zip"));
    QVERIFY(zip.open(QIODevice::ReadOnly));
    files.insert("s.zip", zip.readAll());
    for (auto file = files.begin(); file != files.end(); ++file) {
        for (const QByteArray &secret : secrets)
            QVERIFY2(!file.value().contains(secret), qPrintable(file.key() + ' ' + secret));
        if (pc.toldHome() == "~")
            QVERIFY2(!file.value().contains("max muster"), qPrintable(file.key()));
    }
}

void SupportCollectTest::keepsHomePathsIfAsked() {
    const LinePc pc;
    QCOMPARE(pc.collect({"--with-home-paths"}).status, 0);
    const FileTree files = pc.archive();
    QVERIFY(files["settings.json"].contains((pc.home() + "/p/line3.yslib").toUtf8()));
    QVERIFY(files["launcher.log"].contains(pc.home().toUtf8()));
    for (const QByteArray &content : files) {
        for (const QByteArray &secret : secrets)
            QVERIFY2(!content.contains(secret), qPrintable(secret));
    }
}

void SupportCollectTest::changesNothing() {
    const LinePc pc;
    const FileTree before = support::readTree(pc.dir.path());
    QCOMPARE(pc.collect().status, 0);
    FileTree after = support::readTree(pc.dir.path());
    QVERIFY(!after.take("s.zip").isEmpty());
    QCOMPARE(after, before);
}

void SupportCollectTest::overwritesOnlyWhenForced() {
    const LinePc pc;
    support::writeTree(pc.dir.path(), {{"s.zip", "mine"}});
    const Answer refused = pc.collect();
    QCOMPARE(refused.status, 2);
    QVERIFY(refused.err.contains("s.zip"));
    QCOMPARE(support::readTree(pc.dir.path())["s.zip"], QByteArray("mine"));
    QCOMPARE(pc.collect({"--force"}).status, 0);
    QCOMPARE(pc.archive().size(), 9);
}

void SupportCollectTest::whatIsMissingIsSaid() {
    const LinePc pc;
    QVERIFY(QDir(pc.home() + "/data").removeRecursively() && QDir().mkpath(pc.home() + "/data"));
    QCOMPARE(pc.collect().status, 0);
    const FileTree files = pc.archive();
    QFile log(pc.home() + "/data/launcher.log");
    QVERIFY(!log.open(QIODevice::ReadOnly));
    QCOMPARE(files["launcher.log"], '(' + log.errorString().toUtf8() + ")\n");
    QVERIFY(QJsonDocument::fromJson(files["settings.json"]).object().contains("error"));
    QVERIFY(!QFileInfo::exists(pc.home() + "/data/Quorvane.db"));
}

void SupportCollectTest::longLogsAreCutAtALine() {
    const LinePc pc;
    QFile log(pc.home() + "/data/launcher.log");
    QVERIFY(log.open(QIODevice::WriteOnly));
    const QByteArray line = "2026-11-20 03:00:00 " + QByteArray(1003, 'x') + '\n'; // 1024 bytes
    constexpr int lines = 33 * 1024;
    for (int i = 0; i < lines; ++i)
        log.write(line);
    log.close();
    QCOMPARE(pc.collect().status, 0);
    QByteArray text = pc.archive()["launcher.log"];
    QVERIFY(text.startsWith("(the last 33554432 bytes of 34603008)\n2026-11-20 "));
    QCOMPARE(text.count('\n'), 32 * 1024);
}

void SupportCollectTest::refusals() {
    const LinePc pc;
    const Answer noOut = support::runProgram({"support", "collect"}, pc.dir.path());
    QCOMPARE(noOut.status, 2);
    QCOMPARE(noOut.err, QString("quorvanectl: --out must name the archive to write\n"));
    const Answer noData = support::runProgram(
        {"support", "collect", "--out", "s.zip", "--data", "none"}, pc.dir.path());
    QCOMPARE(noData.status, 2);
    QVERIFY(!QFileInfo::exists(pc.dir.filePath("s.zip")));
}

void SupportCollectTest::homePaths_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a folder of Linux") << "at /home/max/p.yslib!"
                                       << "at ~/p.yslib!";
    QTest::newRow("of Windows") << R"(C:\Users\Max Muster\p.yslib)"
                                << R"(~\p.yslib)";
    QTest::newRow("of Windows, in JSON") << R"("C:\\Users\\Max\\p")"
                                         << R"("~\\p")";
    QTest::newRow("of Windows, with slashes") << "d:/Users/张三/p"
                                              << "~/p";
    QTest::newRow("an address") << "file:///home/max/p"
                                << "file://~/p";
    QTest::newRow("at the end of a text") << "in /home/max"
                                          << "in ~";
    QTest::newRow("two in a line") << "/home/a/x /home/b/y"
                                   << "~/x ~/y";
    QTest::newRow("no such folder") << "/opt/home and C:\\UsersX"
                                    << "/opt/home and C:\\UsersX";
}

void SupportCollectTest::homePaths() {
    QFETCH(QString, text);
    QTEST(ctl::withoutHomePaths(text), "expected");
}

QUORVANE_TEST_MAIN(QCoreApplication, SupportCollectTest)
#include "support_collect_test.moc"
