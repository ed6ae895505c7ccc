// The publisher's commands as a program: statuses, passphrases, interrupts, and JSON.
#include "quorvanectl/shell/command.h"
#include "support/file_tree.h"
#include "support/staged_main.h"

#include "openssl_program.h"
#include "run_tool.h"
#include "small_project.h"
#include "terminal.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using support::Answer;
using support::runLine;

class PublisherCommandsTest : public QObject {
    Q_OBJECT

private:
    QScopedPointer<QTemporaryDir> folder;

    QString path(const QString &name) const { return folder->filePath(name); }

    Answer line(const QString &text) const { return runLine(text, folder->path()); }

    void lay(const support::FileTree &tree) const { support::writeTree(folder->path(), tree); }

    // An unsigned manifest of one installer.
    void layManifest() const {
        lay({{"site/setup-1.2.0.exe", "an installer"}});
        const Answer made = line("quorvanectl update manifest --runtime site/setup-1.2.0.exe "
                                 "--out site/manifest.json");
        QCOMPARE(made.err, QString());
    }

    void layKeys() const { QCOMPARE(line("quorvanectl keys new keys").status, int(ctl::Clean)); }

    QJsonObject json(const QString &text) const {
        return QJsonDocument::fromJson(line(text).out.toUtf8()).object();
    }

    // Runs until `begun` is true, interrupts, and gives the exit status; -1 if a signal ended it.
    int interruptedRun(const QStringList &arguments, const std::function<bool()> &begun) const {
        QProcess process;
        process.setWorkingDirectory(folder->path());
        process.start(QUORVANE_TOOL, arguments);
        if (!process.waitForStarted() || !QTest::qWaitFor(begun, 30000))
            return -2;
        ::kill(static_cast<pid_t>(process.processId()), SIGINT);
        if (!process.waitForFinished(30000))
            return -3;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

private slots:
    void init() { folder.reset(new QTemporaryDir); }

    void anEncryptedKeyAndItsPassphraseFromADescriptor() {
        layManifest();
        lay({{"passphrase", "a b 正确\nmore"}, {"wrong", "another"}, {"none", "\n"}});
        QCOMPARE(line("quorvanectl keys new keys --passphrase-fd 3 3<passphrase").status,
                 int(ctl::Clean));
        QVERIFY(support::bytesOf(path("keys/private.pem"))
                    .startsWith("-----BEGIN ENCRYPTED PRIVATE KEY-----"));
        const QString sign = "quorvanectl update sign site/manifest.json --key keys/private.pem "
                             "--out signed.json --passphrase-fd ";
        const Answer wrong = line(sign + "3 3<wrong");
        QCOMPARE(wrong.status, int(ctl::Refused));
        QCOMPARE(wrong.err, QString("quorvanectl: keys/private.pem: the passphrase is wrong, or "
                                    "the key is damaged\n"));
        QCOMPARE(line(sign + "3 3<none").err,
                 QString("quorvanectl: keys/private.pem: the passphrase is empty\n"));
        QCOMPARE(
            line(sign + "9").err,
            QString("quorvanectl: keys/private.pem: cannot read the passphrase from descriptor "
                    "9: Bad file descriptor\n"));
        QCOMPARE(line(sign + "x").err,
                 QString("quorvanectl: keys/private.pem: --passphrase-fd x: is no number of a "
                         "descriptor\n"));
        QVERIFY(!QFileInfo::exists(path("signed.json")));
        QCOMPARE(line(sign + "3 3<passphrase").status, int(ctl::Clean));
        QCOMPARE(line("quorvanectl update verify signed.json --key keys/update.pub").status,
                 int(ctl::Clean));
    }

    void aPassphraseIsAskedForWithoutEcho() {
        layManifest();
        support::Terminal make(QUORVANE_TOOL, {"keys", "new", path("keys"), "--encrypt"});
        QVERIFY2(make.shows("Passphrase of the new key: "), make.screen());
        make.type("secret wordx\b\xE6\xAD\xA3\x7fs\n"); // with two corrections
        QVERIFY2(make.shows("Once more: "), make.screen());
        make.type("secret words\n");
        QCOMPARE(make.wait(), int(ctl::Clean));
        QVERIFY(make.screen().contains("private.pem: private, encrypted"));
        QVERIFY2(!make.screen().contains("secret"), make.screen());

        support::Terminal sign(QUORVANE_TOOL,
                               {"update", "sign", path("site/manifest.json"), "--key",
                                path("keys/private.pem"), "--out", path("signed.json")});
        QVERIFY2(sign.shows("Passphrase of "), sign.screen());
        sign.type("secret words\n");
        QCOMPARE(sign.wait(), int(ctl::Clean));
        QVERIFY2(!sign.screen().contains("secret"), sign.screen());
        QVERIFY(QFileInfo::exists(path("signed.json")));
    }

    void twoPassphrasesThatDifferMakeNoKey() {
        support::Terminal make(QUORVANE_TOOL, {"keys", "new", path("keys"), "--encrypt"});
        QVERIFY2(make.shows("Passphrase of the new key: "), make.screen());
        make.type("secret words\n");
        QVERIFY2(make.shows("Once more: "), make.screen());
        make.type("other words\n");
        QCOMPARE(make.wait(), int(ctl::Refused));
        QVERIFY(!QFileInfo::exists(path("keys")));
    }

    void ctrlCAtThePromptMakesNoKey() {
        support::Terminal make(QUORVANE_TOOL, {"keys", "new", path("keys"), "--encrypt"});
        QVERIFY2(make.shows("Passphrase of the new key: "), make.screen());
        make.type("half\x03");
        QCOMPARE(make.wait(), int(ctl::Refused));
        QVERIFY(make.screen().contains("quorvanectl: no passphrase was given"));
        QVERIFY(!QFileInfo::exists(path("keys")));
    }

    void withoutATerminalNobodyIsAsked() {
        const Answer answer = line("setsid --wait quorvanectl keys new keys --encrypt");
        QCOMPARE(answer.status, int(ctl::Refused));
        QCOMPARE(answer.err, QString("quorvanectl: no terminal to ask for the passphrase at; give "
                                     "it by --passphrase-fd\n"));
    }

    void noOptionOverwritesAKey() {
        layKeys();
        const QByteArray before = support::bytesOf(path("keys/private.pem"));
        QCOMPARE(line("quorvanectl keys new keys").err,
                 QString("quorvanectl: keys/private.pem: exists; a key is never overwritten\n"));
        QCOMPARE(line("quorvanectl keys new keys --force").status, int(ctl::Refused));
        QCOMPARE(support::bytesOf(path("keys/private.pem")), before);
    }

    void aKeyThatOthersCanReadIsTold() {
        layManifest();
        layKeys();
        QVERIFY(line("chmod 644 keys/private.pem").status == 0);
        const Answer answer =
            line("quorvanectl update sign site/manifest.json --key keys/private.pem");
        QCOMPARE(answer.status, int(ctl::Clean));
        QCOMPARE(answer.err,
                 QString("quorvanectl: keys/private.pem: others can read this private key\n"));
        QVERIFY(answer.out.contains("\"signature\""));
    }

    void canonicalIsWhatOpensslSigns() {
        layManifest();
        layKeys();
        const Answer answer = line(
            "quorvanectl update canonical site/manifest.json >canonical && "
            "openssl dgst -sha256 -sign keys/private.pem -out raw canonical && "
            "openssl base64 -in raw -out text && "
            "quorvanectl update attach site/manifest.json raw --key keys/update.pub >1.json && "
            "quorvanectl update attach site/manifest.json text --key keys/update.pub >2.json && "
            "quorvanectl update sign site/manifest.json --key keys/private.pem >3.json && "
            "cmp 1.json 2.json && cmp 2.json 3.json");
        QVERIFY2(answer.status == 0, qPrintable(answer.err));
    }

    void aForeignSignatureIsNotAttached() {
        layManifest();
        layKeys();
        QVERIFY(support::openssl({"rand", "-out", path("signature"), "384"}));
        const QString attach =
            "quorvanectl update attach site/manifest.json signature --out x.json";
        const Answer refused = line(attach + " --key keys/update.pub");
        QCOMPARE(refused.status, int(ctl::Findings));
        QVERIFY(
            refused.err.startsWith("quorvanectl: signature: RSA signature verification failed"));
        QVERIFY(!QFileInfo::exists(path("x.json")));
        QCOMPARE(line(attach).status, int(ctl::Clean)); // nobody said what it must be
    }

    void verifyForPrograms() {
        layManifest();
        layKeys();
        QCOMPARE(line("quorvanectl update sign site/manifest.json --key keys/private.pem "
                      "--out signed.json")
                     .status,
                 int(ctl::Clean));
        const QString verify = "quorvanectl update verify %1 --key keys/update.pub --format json";
        const QJsonObject good = json(verify.arg("signed.json"));
        QCOMPARE(good.keys(),
                 QStringList({"canonical_sha256", "details", "message", "ok", "sig_bytes"}));
        QCOMPARE(good["ok"].toBool(), true);
        QCOMPARE(good["sig_bytes"].toInt(), 384);
        QByteArray sum;
        QVERIFY(runLine("quorvanectl update canonical signed.json | openssl dgst -sha256 -r",
                        folder->path())
                    .out.startsWith(good["canonical_sha256"].toString()));
        QCOMPARE(line(verify.arg("site/manifest.json")).status, int(ctl::Findings));
        QCOMPARE(json(verify.arg("site/manifest.json"))["message"].toString(),
                 QString("signature is empty"));
    }

    void lintForPrograms() {
        lay({{"manifest.json",
              "{\"runtime\": {\"setupUrl\": \"https://x.example/s-1.2.0.exe\"}}"}});
        QCOMPARE(line("quorvanectl update lint manifest.json").status, int(ctl::Findings));
        const QJsonObject lint = json("quorvanectl update lint manifest.json --format json");
        QCOMPARE(lint["manifest"].toString(), QString("manifest.json"));
        const QJsonObject finding = lint["findings"].toArray().first().toObject();
        QCOMPARE(finding["kind"].toString(), QString("missing-hash"));
        QCOMPARE(finding["where"].toString(), QString("runtime.setupSha256"));
        QCOMPARE(finding["message"].toString(),
                 QString("is missing: the installer is started unchecked"));
    }

    void refusedUsage_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("error");
        QTest::newRow("a version of two numbers")
            << "update pack line3 --version 1.2 --out out"
            << "--version 1.2: must be three or four numbers such as 1.2.0";
        QTest::newRow("no version") << "update pack line3 --out out"
                                    << "--version : must be three or four numbers such as 1.2.0";
        QTest::newRow("no folder to write to") << "update pack line3 --version 1.2.0"
                                               << "--out must name the folder to write to";
        QTest::newRow("no name for the manifest")
            << "update manifest x.zip"
            << "--out must name the manifest: packages are addressed from its folder";
        QTest::newRow("a component that is none")
            << "update manifest --out m.json --min-version plc=1.0.0"
            << "--min-version plc=1.0.0: no such component; there are: runtime, launcher, editor, "
               "pythonTools";
        QTest::newRow("a lowest version of what is not offered")
            << "update manifest --out m.json --min-version editor=1.0.0"
            << "--min-version editor=1.0.0: no installer of this component is given";
        QTest::newRow("a component without its lowest version")
            << "update manifest --out m.json --min-version runtime"
            << "--min-version runtime: no version, as in runtime=1.0.0";
        QTest::newRow("no key to verify with") << "update verify m.json"
                                               << "no key given; --key names the file";
        QTest::newRow("no key to sign with") << "update sign m.json"
                                             << "no key given; --key names the file";
    }

    void refusedUsage() {
        QFETCH(QString, command);
        QFETCH(QString, error);
        lay({{"m.json", "{}"}});
        const Answer answer = line("quorvanectl " + command);
        QCOMPARE(answer.err, "quorvanectl: " + error + "\n");
        QCOMPARE(answer.status, int(ctl::Refused));
    }

    void aKeyThatVerifiesNothing_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("a private one") << "keys/private.pem";
        QTest::newRow("one of another kind") << "curve.pub";
        QTest::newRow("none at all") << "m.json";
    }

    void aKeyThatVerifiesNothing() {
        QFETCH(QString, key);
        layKeys();
        lay({{"m.json", "{}"}});
        QVERIFY(support::openssl({"genpkey", "-algorithm", "ed25519", "-out", path("curve.pem")}));
        QVERIFY(support::openssl(
            {"pkey", "-in", path("curve.pem"), "-pubout", "-out", path("curve.pub")}));
        const Answer answer = line("quorvanectl update verify m.json --key " + key);
        QCOMPARE(answer.err, "quorvanectl: " + key + ": holds no RSA public key in PEM form\n");
        QCOMPARE(answer.status, int(ctl::Refused));
    }

    void aBrokenProjectIsNotPacked() {
        support::FileTree project = support::smallProject();
        project.remove("scripts/main.ys");
        support::writeTree(path("line3"), project);
        const Answer answer = line("quorvanectl update pack line3 --version 1.2.0 --out out");
        QCOMPARE(answer.status, int(ctl::Findings));
        QCOMPARE(answer.out,
                 QString("[Error] scripts[0].path: 引用的文件不存在：scripts/main.ys\n"));
    }

    void anInterruptedPackLeavesNothing() {
        support::writeTree(path("line3"), support::smallProject());
        QFile large(path("line3/model.bin"));
        QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(qint64(1) << 31));
        const auto begun = [this] {
            return !QDir(path("out"))
                        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                        .isEmpty();
        };
        QCOMPARE(interruptedRun({"update", "pack", "line3", "--version", "1.2.0", "--out", "out"},
                                begun),
                 int(ctl::Refused));
        QVERIFY(support::readTree(path("out")).isEmpty());
    }

    void anInterruptedStickHoldsNoUpdate() {
        lay({{"site/manifest.json",
              "{\"runtime\": {\"setupUrl\": \"setup-1.2.0.exe\"}, \"signature\": \"c2lnbmVk\"}"},
             {"stick/", ""}});
        QFile large(path("site/setup-1.2.0.exe"));
        QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(qint64(1) << 31));
        const auto begun = [this] { return QFileInfo::exists(path("stick/QuorvanerUpdate")); };
        QCOMPARE(interruptedRun({"update", "stick", "site", "stick"}, begun), int(ctl::Refused));
        QCOMPARE(support::readTree(path("stick")).keys(), QStringList{"QuorvanerUpdate/"});
    }
};

QUORVANE_TEST_MAIN(QCoreApplication, PublisherCommandsTest)
#include "publisher_commands_test.moc"
