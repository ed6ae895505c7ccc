// keys new: what is refused is refused before the slow making of a key, as far as it can be seen then,
// and leaves no file and no folder behind.
#include "desk.h"
#include "support/staged_main.h"

#include <QCoreApplication>

using support::Answer;
using support::Desk;
using support::refusal;

namespace {

const QString command = "quorvanectl keys new";
const QString seeHelp = "; see quorvanectl keys new --help";

} // namespace

class KeysNewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aFolderThatIsNotTaken_data();
    void aFolderThatIsNotTaken();
    void aPassphraseThatIsNotTaken_data();
    void aPassphraseThatIsNotTaken();
    void wrongWords_data();
    void wrongWords();
    void besideOtherFilesUnderALink();
    void aPassphraseFromADescriptorGoesBeforeTheTerminal();
};

void KeysNewTest::aFolderThatIsNotTaken_data() {
    support::addRefusals();
    // Nobody is asked for a passphrase before that.
    const QString exists = ": exists; a key is never overwritten";
    refusal("a private half lies there", "mkdir k; echo precious >k/private.pem", "@ k",
            "k/private.pem" + exists);
    refusal("a public half lies there", "mkdir k; echo precious >k/update.pub", "@ k",
            "k/update.pub" + exists);
    refusal("this folder, with a key in it", "echo precious >update.pub", "@ .",
            "./update.pub" + exists);
    refusal("no name at all is this folder", "echo precious >private.pem", "@ ''",
            "./private.pem" + exists);
    refusal("a folder of that name stands for the key", "mkdir -p k/private.pem", "@ k",
            "k/private.pem" + exists);
    refusal("a pipe stands for the key", "mkdir k; mkfifo k/update.pub", "@ k",
            "k/update.pub" + exists);
    refusal("a file", "echo mine >k", "@ k", "k: File exists");
    refusal("a link to nowhere", "ln -s nowhere k", "@ k", "k: File exists");
    refusal("somebody else's", "chmod 755 .; mkdir k", "$user @ k --no-encrypt",
            "k/private.pem: Permission denied");
}

void KeysNewTest::aFolderThatIsNotTaken() {
    support::expectRefusal(Desk(command));
}

void KeysNewTest::aPassphraseThatIsNotTaken_data() {
    support::addRefusals();
    refusal("a word for the number", "", "@ k --passphrase-fd three",
            "--passphrase-fd three: is no number of a descriptor");
    refusal("a number below zero", "", "@ k --passphrase-fd -1",
            "--passphrase-fd -1: is no number of a descriptor");
    refusal("a file for the number", "echo secret >words", "@ k --passphrase-fd words",
            "--passphrase-fd words: is no number of a descriptor");
    refusal("no number", "", "@ k --passphrase-fd ''",
            "--passphrase-fd is given an empty value" + seeHelp);
    refusal("a descriptor that is closed", "", "@ k --passphrase-fd 9",
            "cannot read the passphrase from descriptor 9: Bad file descriptor");
    refusal("a descriptor of a folder", "", "@ k --passphrase-fd 3 3<.",
            "cannot read the passphrase from descriptor 3: Is a directory");
    refusal("an empty file", ": >words", "@ k --passphrase-fd 3 3<words",
            "the passphrase is empty");
    refusal("an empty first line", R"(printf '\nsecret\n' >words)", "@ k --passphrase-fd 3 3<words",
            "the passphrase is empty");
    refusal("longer than it may be", "head -c 1024 /dev/zero | tr '\\000' a >words",
            "@ k --passphrase-fd 3 3<words", "the passphrase is longer than 1023 bytes");
    const QString nobody =
        "no terminal to ask for the passphrase at; give it by --passphrase-fd, or "
        "take --no-encrypt for a key without one";
    refusal("nobody to ask", "", "setsid --wait @ k", nobody);
    refusal("nobody to ask, by the old option", "", "setsid --wait @ k --encrypt", nobody);
    refusal("one for a key that has none", "echo secret >words",
            "@ k --no-encrypt --passphrase-fd 3 3<words", "--no-encrypt goes with no passphrase");
    refusal("encrypted and not encrypted", "", "@ k --no-encrypt --encrypt",
            "--no-encrypt goes with no passphrase");
}

void KeysNewTest::aPassphraseThatIsNotTaken() {
    support::expectRefusal(Desk(command));
}

void KeysNewTest::wrongWords_data() {
    support::addRefusals();
    refusal("no folder", "", "@", "keys new takes DIR" + seeHelp);
    refusal("two folders", "", "@ k l", "keys new takes DIR" + seeHelp);
    refusal("a name with a blank and no quotes", "", "@ my keys", "keys new takes DIR" + seeHelp);
    refusal("the folder behind --out", "", "@ --out k", "Unknown option 'out'" + seeHelp);
    refusal("by force", "", "@ k --force", "Unknown option 'force'" + seeHelp);
    refusal("the passphrase itself", "", "@ k --passphrase secret",
            "Unknown option 'passphrase'" + seeHelp);
    refusal("a size of its own", "", "@ k --bits 512", "Unknown option 'bits'" + seeHelp);
    refusal("a name that begins with a dash", "", "@ -k",
            "Unknown option 'k'" + support::behindDashes + seeHelp);
}

void KeysNewTest::wrongWords() {
    support::expectRefusal(Desk(command));
}

void KeysNewTest::besideOtherFilesUnderALink() {
    const Desk desk(command, {{"保 险/notes.txt", "mine"}});
    desk.arrange("ln -s '保 险' k; chmod 755 '保 险'");
    const support::FileTree before = desk.tree();
    const Answer answer = desk.type("@ k --no-encrypt");
    QCOMPARE(answer.err, QString());
    const QStringList lines = answer.out.split('\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), QString("k/private.pem: private, not encrypted"));
    QVERIFY2(lines.at(1).startsWith("k/update.pub: public, SHA-256 "), qPrintable(answer.out));
    QCOMPARE(answer.status, 0);
    QCOMPARE(support::changes(before, desk.tree()),
             QStringList({"+保 险/private.pem", "+保 险/update.pub"}));
    // Only the key itself is kept from others: the folder was there before.
    QCOMPARE(desk.type("stat -c %a '保 险' '保 险/private.pem' '保 险/update.pub'").out,
             QString("755\n600\n644\n"));
}

void KeysNewTest::aPassphraseFromADescriptorGoesBeforeTheTerminal() {
    const Desk desk(command, {{"words", "a secret\n"}});
    const Answer answer = desk.type("setsid --wait @ a/b/k --encrypt --passphrase-fd 3 3<words");
    QCOMPARE(answer.err, QString());
    QVERIFY2(answer.out.startsWith("a/b/k/private.pem: private, encrypted\n"),
             qPrintable(answer.out));
    QCOMPARE(answer.status, 0);
    QVERIFY(desk.read("a/b/k/private.pem").startsWith("-----BEGIN ENCRYPTED PRIVATE KEY-----\n"));
    QCOMPARE(desk.type("openssl pkey -in a/b/k/private.pem -passin 'pass:a secret' -pubout").out,
             QString::fromUtf8(desk.read("a/b/k/update.pub")));
}

QUORVANE_TEST_MAIN(QCoreApplication, KeysNewTest)
#include "keys_new_mistakes_test.moc"
