// What people, logs and files write in other forms than they should, and must not leave a line PC.
#include "quorvanectl/support/secrets.h"

#include "support/platform.h"
#include "support/staged_main.h"

#include <QCoreApplication>
#include <QtTest>

class SecretsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void addresses_data();
    void addresses();
    void nonces_data();
    void nonces();
    void foldersOfUsers_data();
    void foldersOfUsers();
    void behindALongText();
};

namespace {

void addTexts() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("told");
}

void row(const char *name, const QString &text, const QString &told) {
    QTest::newRow(name) << text << told;
}

void compare(QString (*without)(QString)) {
    QFETCH(QString, text);
    QFETCH(QString, told);
    QCOMPARE(without(text), told);
    QCOMPARE(without(told), told); // once more takes nothing else
}

} // namespace

void SecretsTest::addresses_data() {
    addTexts();
    row("capitals", "HTTPS://Max:Geheim@Host/P", "HTTPS://(left out)@Host/P");
    row("a scheme of two", "git+ssh://max:geheim@host/r", "git+ssh://(left out)@host/r");
    row("a token for a user", "https://ghp_0aB@host/r", "https://(left out)@host/r");
    row("an empty user", "rtsp://:geheim@camera/1", "rtsp://(left out)@camera/1");
    row("an empty password", "rtsp://max:@camera/1", "rtsp://(left out)@camera/1");
    row("a password in per cent signs", "https://max:ge%40heim@host", "https://(left out)@host");
    row("a Chinese password", "https://max:密码@host", "https://(left out)@host");
    row("a host of numbers", "http://max:geheim@[fe80::1]:80/", "http://(left out)@[fe80::1]:80/");
    row("a camera without a scheme", "max:geheim@192.168.0.9:554/1",
        "(left out)@192.168.0.9:554/1");
    row("in brackets", "(http://max:geheim@h)", "(http://(left out)@h)");
    row("in an angle", "<http://max:geheim@h>", "<http://(left out)@h>");
    row("in an assignment", "proxy=max:geheim@h", "proxy=(left out)@h");
    row("two tokens", "http://h/a?t=1#u=2", "http://h/a?(left out)");
    row("a token behind an address without a path", "http://h?t=1", "http://h?(left out)");
    row("a token at a line's end", "http://h/?t=1\nnext", "http://h/?(left out)\nnext");
    row("a question mark alone", "http://h/?", "http://h/?");
    row("a user and a token", "http://max:geheim@h/?t=1", "http://(left out)@h/?(left out)");
    row("a letter's address", "max@host.example", "max@host.example");
    row("an hour and a name", "06:00 max@host", "06:00 max@host");
    row("a path with an at sign", "/p/a@b.ys", "/p/a@b.ys");
    row("an address that ends a sentence", "See https://host/p.", "See https://host/p.");
}

void SecretsTest::addresses() {
    compare(ctl::withoutSecrets);
}

void SecretsTest::nonces_data() {
    addTexts();
    row("in a line of the log", "Launching /q --parent-pid=7 --nonce=00ff --project=/p",
        "Launching /q --parent-pid=7 --nonce=(left out) --project=/p");
    row("in quotes", "\"--nonce=00ff\" \"--project\"", "\"--nonce=(left out)\" \"--project\"");
    row("with its value in quotes", "--nonce=\"00ff\"", "--nonce=\"(left out)\"");
    row("at the end", "--nonce=00ff", "--nonce=(left out)");
    row("two", "--nonce=1 --nonce 2", "--nonce=(left out) --nonce (left out)");
    row("without a value", "--nonce=", "--nonce=");
    row("its file, whose name tells a process", "launch_nonce_77.txt", "launch_nonce_77.txt");
}

void SecretsTest::nonces() {
    compare(ctl::withoutSecrets);
}

void SecretsTest::foldersOfUsers_data() {
    addTexts();
    row("an address of a file", "file:///home/max/p", "file://~/p");
    row("a drive of Windows, mounted", "/mnt/c/Users/max/p", "/mnt/c~/p");
    row("a long path of Windows", R"(\\?\C:\Users\max\p)", R"(\\?\~\p)");
    row("slashes of both kinds", R"(C:/Users\max/p)", "~/p");
    row("a folder's path alone", R"(C:\Users\max)", "~");
    row("two, as in a search path", "/home/max:/home/eva", "~:~");
    row("two of Windows", R"(C:\Users\max;D:\Users\eva\p)", R"(~;~\p)");
    row("a name with blanks before a file", R"(C:\Users\Max Muster\a b.txt)", R"(~\a b.txt)");
    row("in a listing", "Data: /home/max/.local/share/Quorvane\n",
        "Data: ~/.local/share/Quorvane\n");
    row("letters in front", "a/home/max", "a~");
    row("a word that begins so", "/homepage/max", "/homepage/max");
}

void SecretsTest::foldersOfUsers() {
    const QByteArray before = qgetenv("HOME");
    qputenv("HOME", "/srv/nobody"); // not that of whoever runs the test
    compare(ctl::withoutHomePaths);
    qputenv("HOME", before);
}

// A search gives up at its limits without a word, and whoever writes to the log may mean harm.
void SecretsTest::behindALongText() {
    constexpr int many = 20000;
    for (const char *const piece :
         {"a:", "http://", "a@", "/home/", "--nonc", "x:y ", "\\/", "a:b@c", "http://a:/"}) {
        const QString text = QString(piece).repeated(many) + " http://max:geheim@h /home/max/p";
        const QString told = ctl::withoutHomePaths(ctl::withoutSecrets(text));
        QVERIFY2(told.endsWith(" http://(left out)@h ~/p"), piece);
    }
}

QUORVANE_TEST_MAIN(QCoreApplication, SecretsTest)
#include "secrets_test.moc"
