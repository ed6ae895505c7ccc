// Our signatures and the openssl program's are the same signatures, and keys go both ways.
#include "quorvanectl/keys/signing_key.h"
#include "quorvanectl/manifest/manifest_attach.h"
#include "support/manifest_maker.h"
#include "support/staged_main.h"
#include "update/canonical_manifest.h"
#include "update/manifest_signature.h"

#include "openssl_program.h"

#include <QTemporaryDir>

#include <openssl/err.h>

#include <unistd.h>

using ctl::Passphrase;
using ctl::SigningKey;
using support::bytesOf;
using support::openssl;

namespace {

bool neverAsk(Passphrase &, QString *) {
    qFatal("no passphrase was to be asked for");
    return false;
}

void fill(Passphrase *passphrase, const QByteArray &text) {
    int ends[2];
    if (::pipe(ends) != 0 || ::write(ends[1], text.constData(), size_t(text.size())) != text.size())
        qFatal("no pipe");
    ::close(ends[1]);
    QString error;
    if (!passphrase->readFrom(ends[0], &error))
        qFatal("%s", qPrintable(error));
    ::close(ends[0]);
}

ctl::AskPassphrase answer(const QByteArray &text) {
    return [text](Passphrase &passphrase, QString *) {
        fill(&passphrase, text);
        return true;
    };
}

} // namespace

class SigningKeyTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder;
    const SigningKey key = SigningKey::make();

    QString path(const QString &name) const;

private Q_SLOTS:
    void initTestCase();
    void aNewKeyIsWhatOpensslCallsOne();
    void opensslVerifiesWhatWeSign();
    void opensslSignsTheSameBytes();
    void keysOfOpenssl_data();
    void keysOfOpenssl();
    void opensslReadsOurEncryptedKey();
    void refusals_data();
    void refusals();
    void anAnswerThatFailsIsTheReason();
    void aRefusedKeyLeavesNoErrorBehind();
};

QString SigningKeyTest::path(const QString &name) const {
    return folder.filePath(name);
}

void SigningKeyTest::initTestCase() {
    QVERIFY(key.isValid());
    support::writeBytes(path("private.pem"), key.privatePem(nullptr));
    support::writeBytes(path("update.pub"), key.publicPem());
}

void SigningKeyTest::aNewKeyIsWhatOpensslCallsOne() {
    QByteArray text;
    QVERIFY(openssl({"pkey", "-in", path("private.pem"), "-text", "-noout"}, &text));
    QVERIFY2(text.startsWith("Private-Key: (3072 bit, 2 primes)"), text.constData());
    QVERIFY(text.contains("publicExponent: 65537"));
    QCOMPARE(key.bits(), 3072);
    QByteArray publicHalf;
    QVERIFY(openssl({"pkey", "-in", path("private.pem"), "-pubout"}, &publicHalf));
    QCOMPARE(publicHalf, key.publicPem());
}

void SigningKeyTest::opensslVerifiesWhatWeSign() {
    const QByteArray data = QByteArray("{\"schemaVersion\":1}");
    support::writeBytes(path("data"), data);
    support::writeBytes(path("sig"), key.sign(data));
    QVERIFY(openssl({"dgst", "-sha256", "-verify", path("update.pub"), "-signature", path("sig"),
                     path("data")}));
}

// The signature scheme has no randomness: both must give the same bytes.
void SigningKeyTest::opensslSignsTheSameBytes() {
    const QByteArray data(100000, 'x');
    support::writeBytes(path("data"), data);
    QVERIFY(openssl(
        {"dgst", "-sha256", "-sign", path("private.pem"), "-out", path("sig"), path("data")}));
    QCOMPARE(key.sign(data), bytesOf(path("sig")));
}

void SigningKeyTest::keysOfOpenssl_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("a key as PKCS#8")
        << QStringList{"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048"};
    QTest::newRow("a key in the older form") << QStringList{"genrsa", "-traditional", "2048"};
    QTest::newRow("an encrypted key") << QStringList{"genpkey",  "-algorithm",           "RSA",
                                                     "-pkeyopt", "rsa_keygen_bits:2048", "-aes256",
                                                     "-pass",    "pass:correct horse"};
    QTest::newRow("an encrypted key in the older form") << QStringList{
        "genrsa", "-traditional", "-aes128", "-passout", "pass:correct horse", "2048"};
}

void SigningKeyTest::keysOfOpenssl() {
    QFETCH(QStringList, arguments);
    const QString file = path("theirs.pem");
    arguments.insert(1, "-out");
    arguments.insert(2, file);
    QVERIFY(openssl(arguments));
    QString error;
    const SigningKey theirs =
        SigningKey::fromPem(bytesOf(file), file, answer("correct horse\n"), &error);
    QVERIFY2(theirs.isValid(), qPrintable(error));
    support::writeBytes(path("theirs.pub"), theirs.publicPem());
    const QString manifest = support::jsonText(support::fullManifest());
    const QByteArray signature = theirs.sign(canonicalManifestText(manifest).toUtf8());
    const VerifyResult result =
        verifyManifest(ctl::withSignature(manifest, signature), path("theirs.pub"));
    QVERIFY2(result.ok, qPrintable(result.message));
}

void SigningKeyTest::opensslReadsOurEncryptedKey() {
    Passphrase passphrase;
    fill(&passphrase, "正确的马");
    const QByteArray pem = key.privatePem(&passphrase);
    QVERIFY(pem.startsWith("-----BEGIN ENCRYPTED PRIVATE KEY-----\n"));
    support::writeBytes(path("locked.pem"), pem);
    QByteArray publicHalf;
    QVERIFY(openssl({"pkey", "-in", path("locked.pem"), "-passin", "pass:正确的马", "-pubout"},
                    &publicHalf));
    QCOMPARE(publicHalf, key.publicPem());
    QVERIFY(SigningKey::fromPem(pem, "locked.pem", answer("正确的马")).isValid());
}

void SigningKeyTest::refusals_data() {
    QTest::addColumn<QByteArray>("pem");
    QTest::addColumn<QByteArray>("passphrase");
    QTest::addColumn<QString>("error");
    Passphrase passphrase;
    fill(&passphrase, "right one");
    const QByteArray locked = key.privatePem(&passphrase);
    QByteArray curve;
    QVERIFY(
        openssl({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256"}, &curve));
    QTest::newRow("nothing") << QByteArray() << QByteArray()
                             << "it holds no private key in PEM form";
    QTest::newRow("the public half")
        << key.publicPem() << QByteArray() << "it holds no private key in PEM form";
    QTest::newRow("a text") << QByteArray("no key at all\n") << QByteArray()
                            << "it holds no private key in PEM form";
    QTest::newRow("half a key") << key.privatePem(nullptr).left(1000) << QByteArray()
                                << "it holds no private key in PEM form";
    QTest::newRow("a wrong passphrase")
        << locked << QByteArray("wrong one") << "the passphrase is wrong, or the key is damaged";
    QTest::newRow("a key for curves") << curve << QByteArray() << "it is no RSA key";
}

void SigningKeyTest::refusals() {
    QFETCH(QByteArray, pem);
    QFETCH(QByteArray, passphrase);
    QFETCH(QString, error);
    QString actual;
    const bool asks = !passphrase.isEmpty();
    QVERIFY(!SigningKey::fromPem(pem, "a.pem", asks ? answer(passphrase) : neverAsk, &actual)
                 .isValid());
    QCOMPARE(actual, "a.pem: " + error);
}

void SigningKeyTest::anAnswerThatFailsIsTheReason() {
    Passphrase passphrase;
    fill(&passphrase, "right one");
    QString error;
    const auto refuse = [](Passphrase &, QString *why) {
        *why = "nobody is there";
        return false;
    };
    QVERIFY(!SigningKey::fromPem(key.privatePem(&passphrase), "a.pem", refuse, &error).isValid());
    QCOMPARE(error, QString("a.pem: nobody is there"));
}

// The library's queue of errors would tell of it where the next call fails.
void SigningKeyTest::aRefusedKeyLeavesNoErrorBehind() {
    QString error;
    QCOMPARE(ERR_peek_error(), 0ul);
    QVERIFY(!SigningKey::fromPem("no key", "a.pem", neverAsk, &error).isValid());
    QCOMPARE(ERR_peek_error(), 0ul);
}

QUORVANE_TEST_MAIN(QCoreApplication, SigningKeyTest)
#include "signing_key_test.moc"
