// What an archive for support tells of the machine: which variables, whose secrets it leaves out, and
// places that are not there.
#include "quorvanectl/support/machine_facts.h"

#include "quorvanectl/support/system_facts.h"

#include "frame/app_paths.h"
#include "support/file_tree.h"
#include "support/platform.h"
#include "support/staged_main.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QStorageInfo>
#include <QTemporaryDir>

class MachineFactsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder;

    QJsonObject facts(const QString &data = "data", const QString &project = {}) const;

private Q_SLOTS:
    void init();
    void variables_data();
    void variables();
    void everyVariableThatMatters();
    void otherVariablesAreNobodysBusiness();
    void aVariableThatIsEmptyIsSet();
    void aFolderThatIsMissing();
    void aFileInAFoldersPlace();
    void theSelectedProject();
    void theProxyOfTheUpdate_data();
    void theProxyOfTheUpdate();
    void timeAndMemory();
    void screens();
};

QJsonObject MachineFactsTest::facts(const QString &data, const QString &project) const {
    return ctl::machineFacts({folder.filePath(data)}, project);
}

void MachineFactsTest::init() {
    support::writeTree(folder.path(), {{"pc/bin/config/", ""}, {"data/", ""}, {"file", "1"}});
    AppPaths::inspect(folder.filePath("pc/bin"));
    for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY", "QUORVANE_DEV"})
        qunsetenv(name);
}

void MachineFactsTest::variables_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("told");
    const auto row = [](const char *about, const char *name, const QString &value,
                        const QString &told) {
        QTest::newRow(about) << QByteArray(name) << value << told;
    };
    row("a proxy", "http_proxy", "http://proxy:8080", "http://proxy:8080");
    row("a proxy without a scheme", "HTTPS_PROXY", "proxy:8080", "proxy:8080");
    row("its user", "https_proxy", "http://max@proxy:8080/", "http://(left out)@proxy:8080/");
    row("its user and password", "HTTP_PROXY", "http://max:geheim@proxy",
        "http://(left out)@proxy");
    row("these without a scheme", "https_proxy", "max:geheim@proxy:8080", "(left out)@proxy:8080");
    row("a password with an at sign", "all_proxy", "socks5://max:ge@heim@proxy:1080",
        "socks5://(left out)@proxy:1080");
    row("a password with what ends a host", "http_proxy", "http://max:ge/#?heim@proxy:1",
        "http://(left out)@proxy:1");
    row("a token", "ALL_PROXY", "http://proxy/?token=geheim", "http://proxy/?(left out)");
    row("those that need none", "no_proxy", "localhost,127.0.0.1,.example",
        "localhost,127.0.0.1,.example");
    row("a language with an at sign", "LANG", "de_DE@euro", "de_DE@euro");
    row("a zone", "TZ", "Asia/Shanghai", "Asia/Shanghai");
    row("a scale", "QT_SCALE_FACTOR", "1.5", "1.5");
}

void MachineFactsTest::variables() {
    QFETCH(QByteArray, name);
    QFETCH(QString, value);
    const QByteArray before = qgetenv(name);
    qputenv(name, value.toUtf8());
    const QJsonObject told = facts()["environment"].toObject();
    if (before.isNull())
        qunsetenv(name);
    else
        qputenv(name, before);
    QTEST(told[name].toString(), "told");
}

void MachineFactsTest::everyVariableThatMatters() {
    const QStringList names{"ALL_PROXY",       "DISPLAY",
                            "GDK_SCALE",       "HTTPS_PROXY",
                            "HTTP_PROXY",      "LANG",
                            "LC_ALL",          "LC_MESSAGES",
                            "NO_PROXY",        "QT_AUTO_SCREEN_SCALE_FACTOR",
                            "QT_FONT_DPI",     "QT_QPA_PLATFORM",
                            "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                            "QUORVANE_DEV",    "TZ",
                            "WAYLAND_DISPLAY", "XDG_DATA_HOME",
                            "all_proxy",       "http_proxy",
                            "https_proxy",     "no_proxy"};
    QMap<QString, QByteArray> before;
    for (const QString &name : names) {
        if (qEnvironmentVariableIsSet(qPrintable(name)))
            before.insert(name, qgetenv(qPrintable(name)));
        qputenv(qPrintable(name), "1");
    }
    const QStringList told = facts()["environment"].toObject().keys();
    for (const QString &name : names)
        qunsetenv(qPrintable(name));
    for (auto variable = before.begin(); variable != before.end(); ++variable)
        qputenv(qPrintable(variable.key()), variable.value());
    QCOMPARE(told, names);
}

void MachineFactsTest::otherVariablesAreNobodysBusiness() {
    qputenv("UPDATE_PASSWORD", "geheim");
    const QByteArray told = QJsonDocument(facts()).toJson();
    qunsetenv("UPDATE_PASSWORD");
    QVERIFY(!told.contains("UPDATE_PASSWORD") && !told.contains("geheim"));
    QVERIFY(!facts()["environment"].toObject().contains("PATH"));
    QVERIFY(!facts()["environment"].toObject().contains("QUORVANE_DEV"));
}

// The launcher looks whether it is set, whatever to.
void MachineFactsTest::aVariableThatIsEmptyIsSet() {
    if (support::onWindows)
        QSKIP("no variable is empty there");
    qputenv("QUORVANE_DEV", "");
    QCOMPARE(facts()["environment"].toObject()["QUORVANE_DEV"], QJsonValue(""));
}

// Its volume is that of the nearest folder that is there.
void MachineFactsTest::aFolderThatIsMissing() {
    const QJsonObject told = facts("none/deep/data")["places"].toObject()["data"].toObject();
    QCOMPARE(told.keys(), (QStringList{"exists", "fileSystem", "freeBytes", "path", "readOnly",
                                       "totalBytes", "volume", "writable"}));
    QCOMPARE(told["path"].toString(), folder.filePath("none/deep/data"));
    QCOMPARE(told["exists"], QJsonValue(false));
    QCOMPARE(told["writable"], QJsonValue(false));
    QCOMPARE(told["readOnly"], QJsonValue(false));
    QCOMPARE(told["volume"].toString(), QStorageInfo(folder.path()).rootPath());
    QVERIFY(told["freeBytes"].toDouble() > 0);
    QVERIFY(told["totalBytes"].toDouble() >= told["freeBytes"].toDouble());
}

void MachineFactsTest::aFileInAFoldersPlace() {
    const QJsonObject told = facts("file")["places"].toObject()["data"].toObject();
    QCOMPARE(told["exists"], QJsonValue(true));
    QCOMPARE(told["writable"], QJsonValue(true));
    QVERIFY(!told["volume"].toString().isEmpty());
}

// The folder of it, whether or not the file is there.
void MachineFactsTest::theSelectedProject() {
    QVERIFY(!facts()["places"].toObject().contains("selectedProject"));
    const QJsonObject told = facts("data", folder.filePath("far/line.yslib"))["places"].toObject();
    QCOMPARE(told.keys(), (QStringList{"data", "projects", "selectedProject", "temporary"}));
    QCOMPARE(told["selectedProject"].toObject()["path"].toString(), folder.filePath("far"));
    QCOMPARE(told["selectedProject"].toObject()["exists"], QJsonValue(false));
}

void MachineFactsTest::theProxyOfTheUpdate_data() {
    QTest::addColumn<QByteArray>("proxy");
    QTest::addColumn<QString>("told");
    QTest::newRow("none") << QByteArray() << "none";
    QTest::newRow("one") << QByteArray("http://proxy.example:3128") << "proxy.example:3128";
    QTest::newRow("one with a password, which is not told")
        << QByteArray("http://max:geheim@proxy.example:3128") << "proxy.example:3128";
}

void MachineFactsTest::theProxyOfTheUpdate() {
    QFETCH(QByteArray, proxy);
    if (support::onWindows)
        QSKIP("the system's own setting counts there");
    if (!proxy.isNull())
        qputenv("https_proxy", proxy);
    const QJsonArray told = facts()["update"].toObject()["proxies"].toArray();
    QCOMPARE(told.size(), 1);
    QTEST(told.at(0).toString(), "told");
}

void MachineFactsTest::timeAndMemory() {
    const QJsonObject told = facts();
    QCOMPARE(told["time"].toObject().keys(), (QStringList{"local", "secondsFromUtc", "zone"}));
    const QDateTime local =
        QDateTime::fromString(told["time"].toObject()["local"].toString(), Qt::ISODate);
    QVERIFY(qAbs(local.secsTo(QDateTime::currentDateTime())) < 60);
    QCOMPARE(told["time"].toObject()["secondsFromUtc"].toInt(), local.offsetFromUtc());
    const ctl::Memory memory = ctl::memoryOfThisPc();
    QVERIFY(memory.available > 0 && memory.total >= memory.available);
    QCOMPARE(told["memory"].toObject()["totalBytes"].toDouble(), double(memory.total));
}

void MachineFactsTest::screens() {
    const QJsonArray told = facts()["screens"].toArray();
    const auto screens = ctl::screensOfThisPc();
    QCOMPARE(told.size(), screens.size());
    for (int i = 0; i < told.size(); ++i)
        QCOMPARE(told.at(i).toObject(), (QJsonObject{{"name", screens[i].name},
                                                     {"size", screens[i].size},
                                                     {"dotsPerInch", screens[i].dotsPerInch}}));
}

QUORVANE_TEST_MAIN(QCoreApplication, MachineFactsTest)
#include "machine_facts_test.moc"
