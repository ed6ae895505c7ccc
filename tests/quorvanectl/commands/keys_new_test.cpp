// quorvanectl keys new, and the passphrase that a key is made and used with.
#include "openssl_program.h"
#include "publisher_folder.h"
#include "support/staged_main.h"
#include "terminal.h"

#include <QCoreApplication>
#include <QFileInfo>

using support::Answer;
using support::PublisherFolder;

class KeysNewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void anEncryptedKeyAndItsPassphraseFromADescriptor();
    void aPassphraseIsAskedForWithoutEcho();
    void twoPassphrasesThatDifferMakeNoKey();
    void ctrlCAtThePromptMakesNoKey();
    void withoutATerminalNobodyIsAsked();
    void noOptionOverwritesAKey();
};

void KeysNewTest::anEncryptedKeyAndItsPassphraseFromADescriptor() {
    const PublisherFolder folder;
    folder.layManifest();
    folder.lay({{"passphrase", "a b 正确\nmore"}, {"wrong", "another"}, {"none", "\n"}});
    QCOMPARE(folder.line("quorvanectl keys new keys --passphrase-fd 3 3<passphrase").status,
             int(ctl::Clean));
    QVERIFY(support::bytesOf(folder.path("keys/private.pem"))
                .startsWith("-----BEGIN ENCRYPTED PRIVATE KEY-----"));
    const QString sign = "quorvanectl update sign site/manifest.json --key keys/private.pem "
                         "--out signed.json --passphrase-fd ";
    const Answer wrong = folder.line(sign + "3 3<wrong");
    QCOMPARE(wrong.status, int(ctl::Refused));
    QCOMPARE(wrong.err, QString("quorvanectl: keys/private.pem: the passphrase is wrong, or "
                                "the key is damaged\n"));
    QCOMPARE(folder.line(sign + "3 3<none").err,
             QString("quorvanectl: keys/private.pem: the passphrase is empty\n"));
    QCOMPARE(folder.line(sign + "9").err,
             QString("quorvanectl: keys/private.pem: cannot read the passphrase from descriptor "
                     "9: Bad file descriptor\n"));
    QCOMPARE(folder.line(sign + "x").err,
             QString("quorvanectl: keys/private.pem: --passphrase-fd x: is no number of a "
                     "descriptor\n"));
    QVERIFY(!QFileInfo::exists(folder.path("signed.json")));
    QCOMPARE(folder.line(sign + "3 3<passphrase").status, int(ctl::Clean));
    QCOMPARE(folder.line("quorvanectl update verify signed.json --key keys/update.pub").status,
             int(ctl::Clean));
}

void KeysNewTest::aPassphraseIsAskedForWithoutEcho() {
    const PublisherFolder folder;
    folder.layManifest();
    support::Terminal make(QUORVANE_TOOL, {"keys", "new", folder.path("keys")});
    QVERIFY2(make.shows("Passphrase of the new key: "), make.screen());
    make.type("secret wordx\b\xE6\xAD\xA3\x7fs\n"); // with two corrections
    QVERIFY2(make.shows("Once more: "), make.screen());
    make.type("secret words\n");
    QCOMPARE(make.wait(), int(ctl::Clean));
    QVERIFY(make.screen().contains("private.pem: private, encrypted"));
    QVERIFY2(!make.screen().contains("secret"), make.screen());

    support::Terminal sign(QUORVANE_TOOL,
                           {"update", "sign", folder.path("site/manifest.json"), "--key",
                            folder.path("keys/private.pem"), "--out", folder.path("signed.json")});
    QVERIFY2(sign.shows("Passphrase of "), sign.screen());
    sign.type("secret words\n");
    QCOMPARE(sign.wait(), int(ctl::Clean));
    QVERIFY2(!sign.screen().contains("secret"), sign.screen());
    QVERIFY(QFileInfo::exists(folder.path("signed.json")));
}

void KeysNewTest::twoPassphrasesThatDifferMakeNoKey() {
    const PublisherFolder folder;
    support::Terminal make(QUORVANE_TOOL, {"keys", "new", folder.path("keys")});
    QVERIFY2(make.shows("Passphrase of the new key: "), make.screen());
    make.type("secret words\n");
    QVERIFY2(make.shows("Once more: "), make.screen());
    make.type("other words\n");
    QCOMPARE(make.wait(), int(ctl::Refused));
    QVERIFY(!QFileInfo::exists(folder.path("keys")));
}

void KeysNewTest::ctrlCAtThePromptMakesNoKey() {
    const PublisherFolder folder;
    support::Terminal make(QUORVANE_TOOL, {"keys", "new", folder.path("keys")});
    QVERIFY2(make.shows("Passphrase of the new key: "), make.screen());
    make.type("half\x03");
    QCOMPARE(make.wait(), int(ctl::Refused));
    QVERIFY(make.screen().contains("quorvanectl: no passphrase was given"));
    QVERIFY(!QFileInfo::exists(folder.path("keys")));
}

void KeysNewTest::withoutATerminalNobodyIsAsked() {
    const PublisherFolder folder;
    const Answer answer = folder.line("setsid --wait quorvanectl keys new keys");
    QCOMPARE(answer.status, int(ctl::Refused));
    QCOMPARE(answer.err, QString("quorvanectl: no terminal to ask for the passphrase at; give "
                                 "it by --passphrase-fd, or take --no-encrypt for a key without "
                                 "one\n"));
}

void KeysNewTest::noOptionOverwritesAKey() {
    const PublisherFolder folder;
    folder.layKeys();
    const QByteArray before = support::bytesOf(folder.path("keys/private.pem"));
    QCOMPARE(folder.line("quorvanectl keys new keys").err,
             QString("quorvanectl: keys/private.pem: exists; a key is never overwritten\n"));
    QCOMPARE(folder.line("quorvanectl keys new keys --force").status, int(ctl::Refused));
    QCOMPARE(support::bytesOf(folder.path("keys/private.pem")), before);
}

QUORVANE_TEST_MAIN(QCoreApplication, KeysNewTest)
#include "keys_new_test.moc"
