// update release where something else lies than it should: a key in what is published, links and files in the
// site, addresses that no launcher fetches, keys that are none. The site stays as it was.
#include "release_desk.h"
#include "support/staged_main.h"

#include <QCoreApplication>
#include <QJsonArray>

using support::Answer;
using support::FileTree;
using support::outcome;
using support::refusal;
using support::release;
using support::ReleaseDesk;
using support::signedLine;
using support::zip12;

namespace {

const QString inProject = ": lies in the project's folder, and would be published with it";
const QString inSite = ": lies in the site, from where anybody fetches it";
const QString version = " --version 1.2.0";

} // namespace

class ReleasePlacesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aKeyIsNeverPublished_data();
    void aKeyIsNeverPublished();
    void keysThatCannotSign_data();
    void keysThatCannotSign();
    void placesThatAreTaken_data();
    void placesThatAreTaken();
    void wrongProjects_data();
    void wrongProjects();
    void addressesThatNoLauncherTakes_data();
    void addressesThatNoLauncherTakes();
    void aLinkIsFollowedOnlyByWhoeverLaidIt_data();
    void aLinkIsFollowedOnlyByWhoeverLaidIt();
    void aKeyThatOthersCanReadIsTold();
    void whatMovesToAServerGetsItsAddress();
    void aFullDiskLeavesTheSite_data();
    void aFullDiskLeavesTheSite();
};

// Whoever has it can publish in its owner's name, and nothing takes it back.
void ReleasePlacesTest::aKeyIsNeverPublished_data() {
    support::addRefusals();
    refusal("in the project's folder", "mv private.pem line3",
            "@ site line3 --key line3/private.pem" + version, "line3/private.pem" + inProject);
    refusal("in a folder of the project", "mkdir line3/keys; mv private.pem line3/keys",
            "@ site line3 --key line3/keys/private.pem" + version,
            "line3/keys/private.pem" + inProject);
    refusal("in the project, from within it", "mv private.pem line3",
            "cd line3 && @ ../site . --key private.pem" + version, "private.pem" + inProject);
    refusal("in the project, through a link", "mv private.pem line3; ln -s line3 latest",
            "@ site line3 --key latest/private.pem" + version, "latest/private.pem" + inProject);
    refusal("in the site", "mkdir site; mv private.pem site",
            "@ site line3 --key site/private.pem" + version, "site/private.pem" + inSite);
    refusal("in a folder of the site", "mkdir -p site/keys; mv private.pem site/keys",
            "@ site line3 --key site/keys/private.pem" + version, "site/keys/private.pem" + inSite);
    refusal("in the site, for a trial too", "mkdir site; mv private.pem site",
            "@ site line3 --dry-run --key site/private.pem" + version, "site/private.pem" + inSite);
    refusal("in the site, which is this folder", "", "@ . line3 --key private.pem" + version,
            "private.pem" + inSite);
    refusal("one of which only the place is known", "",
            "@ site line3 --key line3/none.pem" + version, "line3/none.pem" + inProject);
}

void ReleasePlacesTest::aKeyIsNeverPublished() {
    support::expectRefusal(ReleaseDesk());
}

void ReleasePlacesTest::keysThatCannotSign_data() {
    support::addRefusals();
    const QString with = "@ site line3 --key k.pem" + version;
    refusal("one that is missing", "", with, "k.pem: no such file");
    refusal("a folder", "mkdir k.pem", with, "k.pem: is a folder");
    refusal("one of another kind",
            "openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out k.pem 2>/dev/null",
            with, "k.pem: it is no RSA key");
    refusal("one that is too short", "openssl genrsa -out k.pem 512 2>/dev/null", with,
            "k.pem: a key of 512 bits is too short; take 3072");
    const QString locked = "openssl rsa -aes256 -in private.pem -passout pass:right -out k.pem "
                           "2>/dev/null; chmod 600 k.pem; echo wrong >words; : >empty";
    refusal("with a wrong passphrase", locked, with + " --passphrase-fd 3 3<words",
            "k.pem: the passphrase is wrong, or the key is damaged");
    refusal("with an empty passphrase", locked, with + " --passphrase-fd 3 3<empty",
            "k.pem: the passphrase is empty");
    refusal("with a passphrase and nobody to ask", locked, "setsid --wait " + with,
            "k.pem: no terminal to ask for the passphrase at; give it by --passphrase-fd");
    refusal("that was cut off by a copy", "head -c 900 private.pem >k.pem", with,
            "k.pem: it holds no private key in PEM form");
}

void ReleasePlacesTest::keysThatCannotSign() {
    support::expectRefusal(ReleaseDesk());
}

void ReleasePlacesTest::placesThatAreTaken_data() {
    support::addRefusals();
    const QString line = release + "1.2.0";
    refusal("a manifest that is a folder", "mkdir -p site/manifest.json", line,
            "site/manifest.json: is a folder");
    refusal("a manifest that is a pipe is not waited for", "mkdir site; mkfifo site/manifest.json",
            line, "site/manifest.json: is no plain file");
    refusal("a manifest that is a link to nowhere", "mkdir site; ln -s none site/manifest.json",
            line, "site/manifest.json: is a link; what it leads to is not written over");
    refusal("an empty manifest, as a full disk leaves it", "mkdir site; : >site/manifest.json",
            line, "site/manifest.json: is no JSON: line 1, column 1: illegal value");
    refusal("a manifest that is an array", "mkdir site; echo '[]' >site/manifest.json", line,
            "site/manifest.json: is no JSON object");
    refusal("packages behind a link to nowhere", "mkdir site; ln -s none site/packages", line,
            "site/packages: cannot be made");
    refusal("a folder in the package's place", "mkdir -p " + zip12, line,
            zip12 + ": lies there with other bytes; a package that has its name never changes: "
                    "take another version");
    refusal("a pipe in the package's place", "mkdir -p site/packages; mkfifo " + zip12, line,
            zip12 + ": lies there with other bytes; a package that has its name never changes: "
                    "take another version");
    refusal("half a package, which somebody copied", "mkdir -p site/packages; printf PK >" + zip12,
            line,
            zip12 + ": lies there with other bytes; a package that has its name never changes: "
                    "take another version");
    refusal("somebody's file in the place of the work folder",
            "mkdir site; echo mine >site/.quorvanectl-release", line, "site: cannot write there");
    refusal("a link to nowhere for the site", "ln -s none site", line, "site: is no folder");
    refusal("a pipe for the site", "mkfifo site", line, "site: is no folder");
    refusal("a site below a file", ": >wall", "@ wall/site line3 --key private.pem" + version,
            "wall/site: cannot be made");
}

void ReleasePlacesTest::placesThatAreTaken() {
    support::expectRefusal(ReleaseDesk());
}

void ReleasePlacesTest::wrongProjects_data() {
    support::addOutcomes();
    outcome("site and project swapped", "mkdir site", "@ line3 site --key private.pem" + version,
            {1, "no project file (.yslib) lies here\n"});
    outcome("the folder above the project", "mkdir all; mv line3 all",
            "@ site all --key private.pem" + version,
            {1, "line3/line3.yslib: the project file must lie at the top\n"});
    outcome("the project file, not its folder", "",
            "@ site line3/line3.yslib --key private.pem" + version,
            {2, "", "quorvanectl: line3/line3.yslib: is no folder\n"});
    outcome("two projects in one folder", "cp line3/line3.yslib line3/copy.yslib",
            release + "1.2.0",
            {1, "several project files, of which the launcher takes any: copy.yslib, "
                "line3.yslib\n"});
    outcome("a package, not the project", "quorvanectl update pack line3 --version 1.0.0 --out p",
            "@ site p/产线三-1.0.0.zip --key private.pem" + version,
            {2, "", "quorvanectl: p/产线三-1.0.0.zip: is no folder\n"});
    outcome("both folders are one", "", "@ line3 line3 --key private.pem" + version,
            {2, "", "quorvanectl: line3: lies in the project's folder\n"});
    outcome("a link in the project", "ln -s /etc/hostname line3/host", release + "1.2.0",
            {1, "host: it is a link\n"});
    outcome(
        "five numbers", "", release + "1.2.0.4.5",
        {2, "", "quorvanectl: --version 1.2.0.4.5: must be three or four numbers such as 1.2.0\n"});
    outcome("no version at all for a launcher", "", release + "0.0.0",
            {2, "", "quorvanectl: --version 0.0.0: must be three or four numbers such as 1.2.0\n"});
}

void ReleasePlacesTest::wrongProjects() {
    support::expectOutcome(ReleaseDesk());
}

void ReleasePlacesTest::addressesThatNoLauncherTakes_data() {
    support::addOutcomes();
    const QString base = release + "1.2.0 --base ";
    const QString found = "site/manifest.json: projects[0].zipUrl: ";
    const auto row = [&](const char *name, const QString &address, const QString &message) {
        const QString url = address + "/packages/产线三-1.2.0.zip: ";
        outcome(name, "", base + '\'' + address + '\'', {1, found + url + message + '\n'});
    };
    row("without security", "http://cdn.example", "is not fetched over https [not-https]");
    row("by another protocol", "ftp://cdn.example", "is not fetched over https [not-https]");
    outcome("with a password", "", base + R"("https://me:secret$(printf '\100')cdn.example")",
            {1, found + "https://me:secret@cdn.example/packages/产线三-1.2.0.zip: a name or "
                        "password in an address is shown to everybody [credentials]\n"});
    row("with a query", "https://cdn.example/a?b=c",
        "a query or fragment becomes part of the file's name on the line PC [query]");
    row("with a quote", "https://cdn.example/it%27s\"", // for Windows
        "a quote in the path keeps Windows from unpacking it [quote]\n" + found +
            "https://cdn.example/it%27s\"/packages/产线三-1.2.0.zip: a per cent sign reads "
            "differently on a stick and on a server [percent]");
    row("with a backslash", "https://cdn.example\\q",
        "a backslash is no divider in a URL; use slashes [backslash]\n" + found +
            "there is no file @here/site/https://cdn.example\\q/packages/产线三-1.2.0.zip "
            "[missing-package]");
    outcome("a word that is no address", "", base + "cdn.example",
            {1, found + "there is no file @here/site/cdn.example/packages/产线三-1.2.0.zip "
                        "[missing-package]\n"});
    outcome("an empty one, as of a variable that is not set", "", base + "''",
            {2, "",
             "quorvanectl: --base is given an empty value; see quorvanectl update release "
             "--help\n"});
}

void ReleasePlacesTest::addressesThatNoLauncherTakes() {
    support::expectOutcome(ReleaseDesk());
}

void ReleasePlacesTest::aLinkIsFollowedOnlyByWhoeverLaidIt_data() {
    QTest::addColumn<QString>("arrangement");
    QTest::addColumn<QStringList>("changed");
    const QString name = "产线三-1.2.0.zip";
    QTest::newRow("the site itself lies elsewhere")
        << "mkdir real; ln -s real site"
        << QStringList{"+real/manifest.json", "+real/packages/", "+real/packages/" + name};
    QTest::newRow("its packages lie elsewhere")
        << "mkdir site big; ln -s ../big site/packages"
        << QStringList{"+big/" + name, "+site/manifest.json"};
    QTest::newRow("what goes by the work folder's name goes, and not what it leads to")
        << "mkdir site mine; echo mine >mine/a; ln -s ../mine site/.quorvanectl-release"
        << QStringList{"+site/manifest.json", "+site/packages/", '+' + zip12,
                       "-site/.quorvanectl-release"};
}

void ReleasePlacesTest::aLinkIsFollowedOnlyByWhoeverLaidIt() {
    QFETCH(QString, arrangement);
    QFETCH(QStringList, changed);
    const ReleaseDesk desk;
    desk.arrange(arrangement);
    const FileTree before = desk.tree();
    const Answer answer = desk.type(release + "1.2.0");
    QCOMPARE(answer.err, QString());
    QVERIFY2(answer.out.endsWith(signedLine()), qPrintable(answer.out));
    QCOMPARE(answer.status, 0);
    QCOMPARE(support::changes(before, desk.tree()), changed);
}

// It goes on: the key is as it is, and whoever copied it from a stick may know.
void ReleasePlacesTest::aKeyThatOthersCanReadIsTold() {
    const ReleaseDesk desk;
    desk.arrange("chmod 644 private.pem");
    const Answer answer = desk.type(release + "1.2.0");
    QCOMPARE(answer.err, QString("quorvanectl: private.pem: others can read this private key\n"));
    QCOMPARE(answer.status, 0);
}

// What was on offer keeps the address that it was signed with.
void ReleasePlacesTest::whatMovesToAServerGetsItsAddress() {
    const ReleaseDesk desk(true);
    const Answer answer = desk.type(release + "1.2.0 --base https://cdn.example/q/");
    QCOMPARE(answer.err, QString());
    QVERIFY2(answer.out.contains("\n  carried over: runtime 1.3.0: packages/setup-1.3.0.exe\n"),
             qPrintable(answer.out));
    QCOMPARE(desk.manifest()["projects"].toArray().at(0).toObject()["zipUrl"].toString(),
             QString("https://cdn.example/q/packages/产线三-1.2.0.zip"));
    QCOMPARE(desk.type(release + "1.2.1").status, 0);
    QCOMPARE(desk.manifest()["projects"].toArray().at(0).toObject()["zipUrl"].toString(),
             QString("packages/产线三-1.2.1.zip"));
}

void ReleasePlacesTest::aFullDiskLeavesTheSite_data() {
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("err");
    QTest::addColumn<QString>("status");
    QTest::newRow("a release") << ""
                               << "quorvanectl: site: cannot write there\n"
                               << "2";
    QTest::newRow("a trial writes nothing there") << " --dry-run"
                                                  << ""
                                                  << "0";
}

void ReleasePlacesTest::aFullDiskLeavesTheSite() {
    QFETCH(QString, options);
    QFETCH(QString, err);
    QFETCH(QString, status);
    if (!support::canMountPrivately())
        QSKIP("no private mounts on this system");
    const ReleaseDesk desk(true);
    QString line = release + "1.2.0" + options;
    const QString run = "mkdir disk && mount -t tmpfs -o size=64k none disk && "
                        "cp -a site/. disk && mv site before && ln -s disk site\n"
                        "cat /dev/zero 2>/dev/null >disk/full\n" +
                        line.replace("@", "quorvanectl update release") +
                        " >out\necho status $?\nrm disk/full\ndiff -r before disk\n";
    support::writeTree(desk.path(), {{"run.sh", run.toUtf8()}});
    const Answer answer = desk.type(QLatin1String(support::privately) + "sh run.sh");
    QCOMPARE(answer.err, err);
    QCOMPARE(answer.out, "status " + status + '\n');
    QCOMPARE(answer.status, 0);
}

QUORVANE_TEST_MAIN(QCoreApplication, ReleasePlacesTest)
#include "release_places_test.moc"
