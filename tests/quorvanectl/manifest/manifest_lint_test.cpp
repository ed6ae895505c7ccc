// Publishers' mistakes, seeded one by one into a clean manifest: each is found, and nothing else is.
#include "quorvanectl/manifest/manifest_lint.h"
#include "support/library_file.h"
#include "support/platform.h"
#include "support/staged_main.h"
#include "support/zip_maker.h"
#include "update/http_fetch.h"

#include "published_update.h"

#include <QJsonArray>
#include <QTextCodec>

#include <functional>

using ctl::LintFinding;
using ctl::LintSubject;
using support::PublishedUpdate;

namespace {

using Change = std::function<void(PublishedUpdate &update)>;

// Sets `path`, such as "projects.0.name", in a copy of the value. Undefined removes.
QJsonValue with(const QJsonValue &value, QStringList path, const QJsonValue &leaf) {
    if (path.isEmpty())
        return leaf;
    const QString key = path.takeFirst();
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        array.replace(key.toInt(), with(array.at(key.toInt()), path, leaf));
        return array;
    }
    QJsonObject object = value.toObject();
    object.insert(key, with(object.value(key), path, leaf));
    if (path.isEmpty() && leaf.isUndefined())
        object.remove(key);
    return object;
}

Change set(const QString &path, const QJsonValue &leaf) {
    return [path, leaf](PublishedUpdate &update) {
        update.manifest = with(update.manifest, path.split('.'), leaf).toObject();
    };
}

Change drop(const QString &path) {
    return set(path, QJsonValue(QJsonValue::Undefined));
}

QString sumOf(const QByteArray &bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Puts another zip in the place of the package, with the hash that belongs to it.
Change package(const QByteArray &zip) {
    return [zip](PublishedUpdate &update) {
        support::writeBytes(update.path("site/packages/产线三-1.2.0.zip"), zip);
        set("projects.0.zipSha256", sumOf(zip))(update);
    };
}

Change tree(const support::FileTree &change) {
    support::FileTree project = support::smallProject();
    project.remove("logs/2026-01-02.log");
    project["line3.yslib"].replace("1.1.0", "1.2.0");
    return package(support::zipOf(support::laidOver(project, change)));
}

// The same bytes under another name.
Change renamed(const QString &record, const QString &key, const QString &from, const QString &to) {
    return [=](PublishedUpdate &update) {
        QVERIFY(QDir(update.site()).mkpath(QFileInfo(to).path()));
        QVERIFY(QFile::rename(update.site() + "/" + from, update.site() + "/" + to));
        set(record + "." + key, to)(update);
    };
}

Change both(const Change &first, const Change &second) {
    return [=](PublishedUpdate &update) {
        first(update);
        second(update);
    };
}

const QString runtimeFile = "packages/runtime-setup-1.3.0.exe";
const QString launcherFile = "packages/launcher-setup-1.4.0.exe";
const QString projectFile = "packages/产线三-1.2.0.zip";

} // namespace
Q_DECLARE_METATYPE(Change)

class ManifestLintTest : public QObject {
    Q_OBJECT

private:
    static QStringList kinds(const QVector<LintFinding> &findings);
    static QVector<LintFinding> lint(const PublishedUpdate &update,
                                     const QJsonObject &previous = {});

private Q_SLOTS:
    void initTestCase();
    void aCleanManifestHasNoFinding();
    void aCleanManifestOfUrls();
    void mistakes_data();
    void mistakes();
    void aProjectBelowTheTopOfItsZip();
    void stepsBack_data();
    void stepsBack();
    void aManifestInGbk();
    void aKeyThatStandsTwice();
    void aBaseSaysWhichFilesAreOurs();
    void aLine();
};

QStringList ManifestLintTest::kinds(const QVector<LintFinding> &findings) {
    QStringList words;
    for (const LintFinding &finding : findings)
        words.append(finding.kind + " " + finding.where);
    return words;
}

QVector<LintFinding> ManifestLintTest::lint(const PublishedUpdate &update,
                                            const QJsonObject &previous) {
    LintSubject subject;
    subject.manifest = ctl::manifestBytes(update.manifest);
    subject.folder = update.site();
    if (!previous.isEmpty())
        subject.previous = ctl::manifestBytes(previous);
    return ctl::lintManifest(subject);
}

void ManifestLintTest::initTestCase() {
    QVERIFY(support::loadScriptVocabulary());
}

void ManifestLintTest::aCleanManifestHasNoFinding() {
    PublishedUpdate update;
    QCOMPARE(kinds(lint(update)), QStringList());
    QCOMPARE(kinds(lint(update, update.manifest)), QStringList("not-later publishedAt"));
    update.manifest["signature"] = "c2lnbmVk";
    QCOMPARE(kinds(lint(update)), QStringList());
}

void ManifestLintTest::aCleanManifestOfUrls() {
    PublishedUpdate update;
    set("projects.0.zipUrl", "https://cdn.example/q/" + projectFile)(update);
    QCOMPARE(kinds(lint(update)), QStringList());
}

void ManifestLintTest::mistakes_data() {
    QTest::addColumn<Change>("mistake");
    QTest::addColumn<QStringList>("found");
    const auto row = [](const char *name, const Change &mistake, const QStringList &found) {
        QTest::newRow(name) << mistake << found;
    };
    const QString url = "runtime.setupUrl";
    const QString zip = "projects[0].zipUrl";

    // Hashes
    row("an installer without a hash", drop("runtime.setupSha256"),
        {"missing-hash runtime.setupSha256"});
    row("an installer with an empty hash", set("runtime.setupSha256", " "),
        {"missing-hash runtime.setupSha256"});
    row("a project without a hash", drop("projects.0.zipSha256"),
        {"missing-hash projects[0].zipSha256"});
    row("a hash cut short", set("runtime.setupSha256", "abc"),
        {"bad-hash runtime.setupSha256", "hash-disagrees runtime.setupSha256"});
    row("the hash of another file", set("runtime.setupSha256", sumOf("other")),
        {"hash-disagrees runtime.setupSha256"});
    row("a package that is not there",
        [](PublishedUpdate &update) { QFile::remove(update.path("site/" + runtimeFile)); },
        {"missing-package runtime.setupUrl"});

    row("an empty installer",
        [](PublishedUpdate &update) {
            support::writeBytes(update.path("site/" + runtimeFile), "");
            set("runtime.setupSha256", sumOf(""))(update);
        },
        {"bad-size runtime.setupUrl"});
    row("a package that no launcher can hold",
        [](PublishedUpdate &update) {
            QVERIFY(QFile::resize(update.path("site/" + projectFile), largestDownload + 1));
        },
        {"bad-size projects[0].zipUrl"});

    // Versions
    row("a version that disagrees with the installer's name", set("runtime.version", "1.4.0"),
        {"version-disagrees runtime.version"});
    row("a component with two numbers", set("runtime.version", "1.3"),
        {"two-number-version runtime.version"});
    row("a project with two numbers", set("projects.0.version", "1.2"),
        {"two-number-version projects[0].version"});
    row("a lowest version of two numbers", set("runtime.minVersion", "1.0"),
        {"two-number-version runtime.minVersion"});
    row("a version with a word behind", set("projects.0.version", "1.2.0-rc1"),
        {"bad-version projects[0].version"});
    row("a version that is a word", set("runtime.version", "latest"),
        {"bad-version runtime.version"});
    row("a version in the unsigned key alone",
        renamed("runtime", "setupUrl", runtimeFile, "packages/setup.exe"),
        {"unsigned-version runtime.setupUrl"});
    row("no version anywhere",
        both(renamed("runtime", "setupUrl", runtimeFile, "packages/setup.exe"),
             drop("runtime.version")),
        {"no-version runtime"});
    row("a project without a version", drop("projects.0.version"), {"no-version projects[0]"});
    row("a lowest version that nobody is below", set("runtime.minVersion", "1.3.0"),
        {"min-version-too-high runtime.minVersion"});
    row("a version with a number that no reader holds",
        set("projects.0.version", "1.2.20261121000"), {"bad-version projects[0].version"});
    row("a lowest version with such a number", set("runtime.minVersion", "1.0.99999999999"),
        {"bad-version runtime.minVersion"});
    row("an installer's name with such a number",
        both(renamed("runtime", "setupUrl", runtimeFile, "packages/setup-1.3.99999999999.exe"),
             drop("runtime.version")),
        {"bad-version runtime.setupUrl"});
    row("a version of zeros", set("projects.0.version", "0.0.0"),
        {"no-version projects[0]", "version-disagrees projects[0].version"});
    row("a server's number before the installer's version",
        set("runtime.setupUrl", "https://10.20.30.40/setup-1.3.0.exe"),
        {"version-disagrees runtime.setupUrl"});
    row("a folder of another version",
        both(renamed("runtime", "setupUrl", runtimeFile, "packages/1.4.0/setup-1.3.0.exe"),
             drop("runtime.version")),
        {"version-disagrees runtime.setupUrl"});
    row("a plug-in's version with two numbers", set("plugins.0.minVersion", "1.1"),
        {"bad-version plugins[0].minVersion"});

    // Addresses
    row("an installer without an address", drop("runtime.setupUrl"), {"no-address runtime"});
    row("a project without an address", set("projects.0.zipUrl", ""), {"no-address projects[0]"});
    row("a query in a URL", set(url, "https://cdn.example/setup-1.3.0.exe?token=1"),
        {"query " + url});
    row("a fragment in a URL", set(url, "https://cdn.example/setup-1.3.0.exe#new"),
        {"query " + url});
    row("a quote in a path", renamed("projects.0", "zipUrl", projectFile, "it's/1.2.0.zip"),
        {"quote " + zip});
    row("an address without encryption", set(url, "http://cdn.example/setup-1.3.0.exe"),
        {"not-https " + url});
    row("an address without a server", set(url, "https:/setup-1.3.0.exe"), {"no-host " + url});
    row("a password in a URL", set(url, "https://me:secret@cdn.example/setup-1.3.0.exe"),
        {"credentials " + url});
    row("an installer that is no program",
        renamed("runtime", "setupUrl", runtimeFile, "packages/setup-1.3.0.MSI"),
        {"no-program " + url});
    row("a path of the publisher's machine", set(url, "/home/me/setup-1.3.0.exe"),
        {"local-path " + url});
    row("a drive of the publisher's machine", set(url, "C:/out/setup-1.3.0.exe"),
        {"local-path " + url});
    row("backslashes", set(url, "packages\\runtime-setup-1.3.0.exe"),
        QStringList("backslash " + url) +
            (support::onWindows ? QStringList() : QStringList("missing-package " + url)));
    row("a path that leads out", set(url, "../site/" + runtimeFile), {"leads-out " + url});
    row("blanks around an address", set(url, runtimeFile + " "), {"blanks " + url});
    row("an address that ends in a slash", set(url, "https://cdn.example/1.3.0/"),
        {"no-file-name " + url});
    row("a per cent sign",
        renamed("runtime", "setupUrl", runtimeFile, "packages/setup%20-1.3.0.exe"),
        {"percent " + url});
    row("a file name that Windows does not have",
        renamed("runtime", "setupUrl", runtimeFile, "packages/a:b-1.3.0.exe"),
        {"bad-file-name " + url});
    row("equal last path segments",
        both(renamed("launcher", "setupUrl", launcherFile, "packages/launcher/setup-1.4.0.exe"),
             both(renamed("runtime", "setupUrl", runtimeFile, "packages/runtime/Setup-1.4.0.exe"),
                  set("runtime.version", "1.4.0"))),
        {"same-file-name launcher.setupUrl"});

    // Keys and types
    row("an unlisted key at the top", set("channel", "beta"), {"unlisted-key channel"});
    row("an unlisted key in a component", set("runtime.sha256", "x"),
        {"unlisted-key runtime.sha256"});
    row("an unlisted key in a project", set("projects.0.url", "x"),
        {"unlisted-key projects[0].url"});
    row("a key with another case", set("plugins.0.Path", "x"), {"unlisted-key plugins[0].Path"});
    row("a version that is a number", set("projects.0.version", 1.2),
        {"wrong-type projects[0].version", "no-version projects[0]"});
    row("a hash that is null", set("runtime.setupSha256", QJsonValue()),
        {"wrong-type runtime.setupSha256", "missing-hash runtime.setupSha256"});
    row("a component that is a list", set("editor", QJsonArray{"x"}), {"wrong-type editor"});
    row("projects that are an object", set("projects", QJsonObject{{"name", "x"}}),
        {"wrong-type projects"});
    row("a project that is a text", set("projects.0", "demo"), {"wrong-type projects[0]"});
    row("a format version that is a text", set("schemaVersion", "1"), {"wrong-type schemaVersion"});
    row("a format version of the future", set("schemaVersion", 2),
        {"schema-version schemaVersion"});
    row("a time that is a number", set("publishedAt", 20261120), {"wrong-type publishedAt"});
    row("a time that is none", set("publishedAt", "yesterday"), {"bad-time publishedAt"});
    row("a signature that is a list", set("signature", QJsonArray()), {"wrong-type signature"});
    row("a plug-in without a path", set("plugins.0.path", " "), {"no-path plugins[0]"});
    row("a manifest that offers nothing",
        [](PublishedUpdate &update) {
            update.manifest = {{"schemaVersion", 1}};
        },
        {"nothing-offered "});

    // Projects and their packages
    row("a project without a name", set("projects.0.name", ""), {"no-name projects[0].name"});
    row("blanks around a project's name", set("projects.0.name", QStringLiteral("产线三 ")),
        {"name-disagrees projects[0].name", "blanks projects[0].name"});
    row("a project twice",
        [](PublishedUpdate &update) {
            QJsonArray projects = update.manifest["projects"].toArray();
            QJsonObject second = projects[0].toObject();
            second["zipUrl"] = "https://cdn.example/other-1.2.0.zip";
            projects.append(second);
            update.manifest["projects"] = projects;
        },
        {"same-project projects[1].name"});
    row("a record for another project", set("projects.0.name", "line4"),
        {"name-disagrees projects[0].name"});
    row("a record for another version", set("projects.0.version", "1.3.0"),
        {"version-disagrees projects[0].version"});
    row("two project files in a zip",
        tree(
            {{"backup/Old.YSLIB", support::smallProject()["line3.yslib"].replace("1.1.0", "1.2.0")},
             {"backup/scripts/main.ys", ""},
             {QStringLiteral("backup/相机/设置 1.json"), ""}}),
        {"several-project-files " + zip});
    row("no project file in a zip", package(support::zipOf({{"readme.txt", "x"}})),
        {"no-project-file " + zip});
    row("an entry that leads out of a zip", package(support::makeZip({{"../x", "x"}})),
        {"unsafe-entry " + zip});
    row("an entry with a drive", package(support::makeZip({{"C:/x", "x"}})),
        {"unsafe-entry " + zip});
    row("a zip that is none", package("PK but no zip"), {"bad-package " + zip});
    row("logs in a zip", tree({{"logs/a.log", ""}}), {"brings-logs " + zip});
    row("an entry named as a device", tree({{"con", ""}}), {"bad-entry " + zip});
    row("entries that Windows takes for one", tree({{"scripts/MAIN.ys", ""}}),
        {"bad-entry " + zip});
    row("a project that the launcher would refuse",
        tree({{"line3.yslib", R"({"project": {"name": "产线三", "version": "1.2.0"}})"}}),
        {"broken-project " + zip, "broken-project " + zip, "broken-project " + zip,
         "broken-project " + zip, "broken-project " + zip});
}

void ManifestLintTest::mistakes() {
    QFETCH(Change, mistake);
    QFETCH(QStringList, found);
    PublishedUpdate update;
    mistake(update);
    const QVector<LintFinding> findings = lint(update);
    QCOMPARE(kinds(findings), found);
    for (const LintFinding &finding : findings) {
        QVERIFY(!finding.message.isEmpty());
        QVERIFY(!finding.message.contains('\n'));
    }
}

void ManifestLintTest::aProjectBelowTheTopOfItsZip() {
    PublishedUpdate update;
    support::FileTree inner;
    const support::FileTree project = support::smallProject();
    for (auto file = project.begin(); file != project.end(); ++file)
        inner.insert("line3/" + file.key(), file.value());
    inner["line3/line3.yslib"].replace("1.1.0", "1.2.0");
    package(support::zipOf(inner))(update);
    QCOMPARE(kinds(lint(update)), QStringList("project-in-subfolder projects[0].zipUrl"));
}

void ManifestLintTest::stepsBack_data() {
    QTest::addColumn<Change>("mistake");
    QTest::addColumn<QStringList>("found");
    const auto row = [](const char *name, const Change &mistake, const QStringList &found) {
        QTest::newRow(name) << mistake << found;
    };
    row("carried over as it was", [](PublishedUpdate &) {}, {});
    row("a project with its old version",
        both(set("projects.0.zipUrl", "https://cdn.example/b-1.2.0.zip"),
             set("projects.0.zipSha256", sumOf("b"))),
        {"version-not-above-previous projects[0]"});
    row("a component below its old version",
        both(set("runtime.setupUrl", "https://cdn.example/setup-1.2.9.exe"),
             set("runtime.version", "1.2.9")),
        {"version-not-above-previous runtime"});
    row("another file under the old address",
        [](PublishedUpdate &update) {
            support::writeBytes(update.path("site/" + runtimeFile), "rebuilt");
            set("runtime.setupSha256", sumOf("rebuilt"))(update);
        },
        {"version-not-above-previous runtime", "address-used-again runtime"});
    row("a component that is gone", drop("launcher"), {"no-longer-offered launcher"});
    row("a project that is gone", drop("projects"), {"no-longer-offered projects[0]"});
    row("an earlier time", set("publishedAt", "2026-11-19T06:00:00Z"), {"not-later publishedAt"});
    row("a higher version",
        both(set("runtime.setupUrl", "https://cdn.example/setup-1.10.0.exe"),
             set("runtime.version", "1.10.0")),
        {});
    row("a name in other letters is the same project", set("projects.0.version", "1.2.0"), {});
}

void ManifestLintTest::stepsBack() {
    QFETCH(Change, mistake);
    QFETCH(QStringList, found);
    PublishedUpdate update;
    QJsonObject previous = update.manifest;
    previous["publishedAt"] = "2026-11-20T05:59:59Z";
    mistake(update);
    QCOMPARE(kinds(lint(update, previous)), found);
}

void ManifestLintTest::aManifestInGbk() {
    PublishedUpdate update;
    LintSubject subject;
    subject.folder = update.site();
    subject.manifest = QTextCodec::codecForName("GBK")->fromUnicode(
        QString::fromUtf8(ctl::manifestBytes(update.manifest)));
    QVERIFY(kinds(ctl::lintManifest(subject)).contains("not-utf8 "));
}

void ManifestLintTest::aKeyThatStandsTwice() {
    PublishedUpdate update;
    LintSubject subject;
    subject.folder = update.site();
    subject.manifest = ctl::manifestBytes(update.manifest);
    const QByteArray url = "\"setupUrl\": ";
    const int place = subject.manifest.indexOf(url, subject.manifest.indexOf("\"runtime\""));
    subject.manifest.insert(place, url + "\"first.exe\",\n");
    const QVector<LintFinding> findings = ctl::lintManifest(subject);
    QCOMPARE(kinds(findings), QStringList("repeated-key runtime.setupUrl"));
    const int line = subject.manifest.left(place).count('\n') + 1;
    QCOMPARE(findings.first().message,
             QStringLiteral("line %1, column 1: stands already in line %2, column 9; the "
                            "launcher takes the last, other readers the first")
                 .arg(line + 1)
                 .arg(line));
}

void ManifestLintTest::aBaseSaysWhichFilesAreOurs() {
    PublishedUpdate update;
    set("projects.0.zipUrl", "https://cdn.example/q/" + projectFile)(update);
    set("projects.0.zipSha256", sumOf("other"))(update);
    LintSubject subject;
    subject.manifest = ctl::manifestBytes(update.manifest);
    subject.folder = update.site();
    subject.base = "https://cdn.example/q";
    QCOMPARE(kinds(ctl::lintManifest(subject)),
             QStringList("hash-disagrees projects[0].zipSha256"));
}

void ManifestLintTest::aLine() {
    QCOMPARE(ctl::lintLine({"quote", "runtime.setupUrl", "a quote"}),
             QString("runtime.setupUrl: a quote [quote]"));
    QCOMPARE(ctl::lintLine({"nothing-offered", "", "empty"}), QString("empty [nothing-offered]"));
}

QUORVANE_TEST_MAIN(QCoreApplication, ManifestLintTest)
#include "manifest_lint_test.moc"
