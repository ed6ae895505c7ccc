// A command in a console: what it shows and asks there, what Ctrl-C leaves, and that the console is as it was
// before once the command has ended, however it ends.
#include "quorvanectl/files/interruption.h"
#include "support/project_folder.h"
#include "support/staged_main.h"

#include <windows.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>

namespace {

BOOL WINAPI ignore(DWORD) {
    return TRUE;
}

HANDLE openConsole(const wchar_t *name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

DWORD modeOf(const wchar_t *name) {
    const HANDLE console = openConsole(name);
    DWORD found = 0;
    (void)GetConsoleMode(console, &found);
    CloseHandle(console);
    return found;
}

bool followsEscapeSequences() {
    return (modeOf(L"CONOUT$") & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool showsKeys() {
    return (modeOf(L"CONIN$") & ENABLE_ECHO_INPUT) != 0;
}

// A command in a console of its own that nobody sees. This process then shares that console.
class InConsole {
public:
    InConsole(const QStringList &words, const QString &folder) {
        std::wstring line = ("\"" QUORVANE_TOOL "\" " + words.join(' ')).toStdWString();
        STARTUPINFOW start{};
        start.cb = sizeof start;
        isStarted = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                                   nullptr, QDir::toNativeSeparators(folder).toStdWString().c_str(),
                                   &start, &process) != FALSE;
        (void)FreeConsole();
    }
    ~InConsole() {
        (void)FreeConsole();
        TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    Q_DISABLE_COPY(InConsole)

    // False until the command has come so far. Wine may deny that it has been done, and has.
    [[nodiscard]] bool join() const {
        (void)AttachConsole(process.dwProcessId);
        return GetConsoleOutputCP() != 0;
    }

    // The exit code; STILL_ACTIVE if it does not end.
    [[nodiscard]] DWORD wait() const {
        DWORD code = 0;
        WaitForSingleObject(process.hProcess, 60000);
        GetExitCodeProcess(process.hProcess, &code);
        return code;
    }

    bool isStarted = false;

private:
    PROCESS_INFORMATION process{};
};

} // namespace

class ConsoleTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void chineseIsShownInAnyCodePage_data();
    void chineseIsShownInAnyCodePage();
    void aPassphraseIsNotShown();
    void ctrlCGivesNoPassphrase();
    void ctrlCLeavesNoHalfPackage();
    void ctrlCGivesTheConsoleBack();

    // The last: whoever is asked after it in this process would wait for ever.
    void aFileThatIsWholeDoesNotWaitForCtrlC();
};

namespace {

// What the console shows, its lines one behind the other. This process shares it.
QString screen() {
    const HANDLE out = openConsole(L"CONOUT$");
    CONSOLE_SCREEN_BUFFER_INFO about{};
    (void)GetConsoleScreenBufferInfo(out, &about);
    std::wstring cells(size_t(about.dwSize.X) * 60, L' ');
    DWORD read = 0;
    (void)ReadConsoleOutputCharacterW(out, &cells[0], DWORD(cells.size()), {0, 0}, &read);
    CloseHandle(out);
    // A console may give a wide character two cells.
    return QString::fromStdWString(cells.substr(0, read)).remove(QChar(0)).simplified();
}

void type(const QString &text) {
    const HANDLE in = openConsole(L"CONIN$");
    for (const QChar unit : text) {
        INPUT_RECORD key{};
        key.EventType = KEY_EVENT;
        key.Event.KeyEvent.bKeyDown = TRUE;
        key.Event.KeyEvent.wRepeatCount = 1;
        key.Event.KeyEvent.uChar.UnicodeChar = unit.unicode();
        DWORD written = 0;
        (void)WriteConsoleInputW(in, &key, 1, &written);
    }
    CloseHandle(in);
}

// A project that takes seconds to pack.
void layOutProject(const support::ProjectFolder &folder) {
    folder.write("line/line.yslib", R"({"schemaVersion": 1,
"project": {"name": "line", "displayName": "Line", "createdAt": "2026-01-01"},
"scripts": [{"id": "main", "path": "main.ys", "role": "main"}],
"tasks": {"main": {"entryScriptId": "main"}}})");
    folder.write("line/main.ys", "");
    folder.writeZeros("line/model.bin", (qint64(2) << 30) - 1);
    folder.write("out/line-1.0.0.zip", "old");
}

QStringList below(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

} // namespace

void ConsoleTest::chineseIsShownInAnyCodePage_data() {
    QTest::addColumn<uint>("codePage");
    QTest::newRow("of the United States") << 437U;
    QTest::newRow("of China") << 936U;
    QTest::newRow("UTF-8") << uint(CP_UTF8);
}

// The command waits for a passphrase while its console gets the code page.
void ConsoleTest::chineseIsShownInAnyCodePage() {
    QFETCH(uint, codePage);
    const support::ProjectFolder folder;
    const InConsole command({"keys", "new", "钥匙", "--encrypt"}, folder.path(""));
    QVERIFY(command.isStarted);
    QTRY_VERIFY_WITH_TIMEOUT(command.join(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(screen().contains("Passphrase of the new key:"), 30000);
    if (SetConsoleOutputCP(codePage) == FALSE)
        QSKIP("this system has no such code page");
    type("pass\rpass\r");
    QCOMPARE(command.wait(), DWORD(0));
    QCOMPARE(GetConsoleOutputCP(), codePage);
    QVERIFY2(screen().contains("钥匙/private.pem: private, encrypted"), qPrintable(screen()));
}

void ConsoleTest::aPassphraseIsNotShown() {
    const support::ProjectFolder folder;
    const InConsole command({"keys", "new", "keys", "--encrypt"}, folder.path(""));
    QTRY_VERIFY_WITH_TIMEOUT(command.join(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(screen().contains("Passphrase of the new key:"), 30000);
    type("wron\bg马\r");
    QTRY_VERIFY_WITH_TIMEOUT(screen().contains("Once more:"), 30000);
    type("wrog马\r");
    QCOMPARE(command.wait(), DWORD(0));
    QVERIFY2(!screen().contains("wro") && !screen().contains("马"), qPrintable(screen()));
    QCOMPARE(below(folder.path("keys")), QStringList({"private.pem", "update.pub"}));
    QVERIFY(folder.read("keys/private.pem").startsWith("-----BEGIN ENCRYPTED PRIVATE KEY-----"));
}

void ConsoleTest::ctrlCGivesNoPassphrase() {
    const support::ProjectFolder folder;
    const InConsole command({"keys", "new", "keys", "--encrypt"}, folder.path(""));
    QTRY_VERIFY_WITH_TIMEOUT(command.join(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(screen().contains("Passphrase of the new key:"), 30000);
    type("a\x03");
    QCOMPARE(command.wait(), DWORD(2));
    QVERIFY2(screen().contains("quorvanectl: no passphrase was given"), qPrintable(screen()));
    QCOMPARE(below(folder.path("")), QStringList());
}

void ConsoleTest::ctrlCLeavesNoHalfPackage() {
    const support::ProjectFolder folder;
    layOutProject(folder);
    const InConsole command(
        {"update", "pack", "line", "--version", "1.0.0", "--out", "out", "--force"},
        folder.path(""));
    QTRY_VERIFY_WITH_TIMEOUT(command.join(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(below(folder.path("out")).size() > 1, 30000);
    QVERIFY(SetConsoleCtrlHandler(ignore, TRUE)); // this process shares the console
    QVERIFY(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    QCOMPARE(command.wait(), DWORD(2));
    QVERIFY(SetConsoleCtrlHandler(ignore, FALSE));
    QCOMPARE(below(folder.path("out")), QStringList("line-1.0.0.zip"));
    QCOMPARE(folder.read("out/line-1.0.0.zip"), QByteArray("old"));
}

// The command waits for its passphrase.
void ConsoleTest::ctrlCGivesTheConsoleBack() {
    const support::ProjectFolder folder;
    const InConsole command({"keys", "new", "keys", "--encrypt"}, folder.path(""));
    QVERIFY(command.isStarted);
    QTRY_VERIFY_WITH_TIMEOUT(command.join(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(screen().contains("Passphrase of the new key:"), 30000);
    QVERIFY(followsEscapeSequences());
    QVERIFY(!showsKeys());
    QVERIFY(SetConsoleCtrlHandler(ignore, TRUE)); // this process shares the console
    QVERIFY(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    const DWORD code = command.wait();
    QVERIFY2(code == DWORD(STATUS_CONTROL_C_EXIT) || code == 0, // Wine gives none of its own
             QByteArray::number(uint(code)).constData());
    QVERIFY(!followsEscapeSequences());
    QVERIFY(showsKeys());
    QVERIFY(SetConsoleCtrlHandler(ignore, FALSE));
}

namespace {

std::atomic<bool> isAsked{false};

BOOL WINAPI seeThatOneIsAsked(DWORD) {
    isAsked = true;
    return FALSE; // the next
}

} // namespace

// Nor the other way round: who is asked waits for the file, while the list of those who are asked is locked.
void ConsoleTest::aFileThatIsWholeDoesNotWaitForCtrlC() {
    const support::ProjectFolder folder;
    const InConsole command({"keys", "new", "keys", "--encrypt"}, folder.path(""));
    QVERIFY(command.isStarted);
    QTRY_VERIFY_WITH_TIMEOUT(command.join(), 30000);
    QVERIFY(SetConsoleCtrlHandler(ignore, TRUE)); // this process shares the console
    std::promise<void> isBegun;
    std::promise<void> isWhole;
    std::thread([&] {
        {
            const ctl::WholeFile file;
            isBegun.set_value();
            while (!isAsked)
                std::this_thread::yield();
        }
        isWhole.set_value();
    }).detach();
    isBegun.get_future().wait();
    QVERIFY(SetConsoleCtrlHandler(seeThatOneIsAsked, TRUE)); // who comes last is asked first
    QVERIFY(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    if (isWhole.get_future().wait_for(std::chrono::seconds(30)) != std::future_status::ready)
        qFatal("they wait for one another"); // and would for ever
}

QUORVANE_TEST_MAIN(QCoreApplication, ConsoleTest)
#include "console_test.moc"
