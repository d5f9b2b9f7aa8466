// One application per profile: the guard in this process (a second guard of a profile, a holder that does
// not answer or ends while asked, requests that are no request), then the real binary started twice on one
// profile, and once more after the first was killed.

#include "Store/StoreTestSupport.h"

#include <InstanceGuard.h>

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QTimer>

#include <signal.h>

using namespace Kestrova;
using namespace KestrovaTest;
using Claim = InstanceGuard::Claim;
using namespace std::chrono_literals;

namespace {

// Sets an environment variable for the life of the object.
class ScopedVariable
{
public:
    ScopedVariable(const char *name, const QByteArray &value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_previous(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (m_had)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_previous;
};

QString qstr(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}

// A profile folder and a runtime folder (0700, as a session's is) of their own.
class InstanceGuardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_dir.file("runtime"));
        std::filesystem::permissions(m_dir.file("runtime"), std::filesystem::perms::owner_all);
        std::filesystem::create_directories(m_dir.file("profile"));
    }

    QString profile() const { return qstr(m_dir.file("profile")); }

    TempDir m_dir;
    ScopedVariable m_runtime { "XDG_RUNTIME_DIR", QByteArray::fromStdString(m_dir.file("runtime").string()) };
};

TEST_F(InstanceGuardTest, ASecondGuardOfTheProfileHasTheFirstRaiseItsWindow)
{
    InstanceGuard first(profile());
    int raised = 0;
    QObject::connect(&first, &InstanceGuard::raiseRequested, [&] { ++raised; });
    ASSERT_EQ(first.claim(), Claim::first);
    EXPECT_TRUE(first.isListening());
    EXPECT_TRUE(QFileInfo::exists(QDir(profile()).filePath(InstanceGuard::lockFileName)));

    InstanceGuard second(profile() + QStringLiteral("/./"), 20s);
    EXPECT_EQ(second.claim(), Claim::raisedRunning);
    EXPECT_EQ(raised, 1);
    EXPECT_FALSE(second.isListening());

    // Another profile is not guarded by this one.
    std::filesystem::create_directories(m_dir.file("other"));
    InstanceGuard other(qstr(m_dir.file("other")));
    EXPECT_EQ(other.claim(), Claim::first);
    EXPECT_EQ(raised, 1);
}

// A holder of the lock that has no socket (a start still loading, or hung) is unreachable; once it lets go,
// the waiting start takes the profile.
TEST_F(InstanceGuardTest, AHolderThatDoesNotAnswerIsUnreachableUntilItLetsGo)
{
    QLockFile holder(QDir(profile()).filePath(InstanceGuard::lockFileName));
    ASSERT_TRUE(holder.tryLock(0));

    InstanceGuard refused(profile(), 300ms);
    EXPECT_EQ(refused.claim(), Claim::runningUnreachable);
    EXPECT_FALSE(refused.isListening());

    InstanceGuard waiting(profile(), 20s);
    QTimer::singleShot(200ms, [&] { holder.unlock(); });
    EXPECT_EQ(waiting.claim(), Claim::first);
    EXPECT_TRUE(waiting.isListening());
}

TEST_F(InstanceGuardTest, OnlyTheRaiseRequestIsAnswered)
{
    InstanceGuard guard(profile());
    int raised = 0;
    QObject::connect(&guard, &InstanceGuard::raiseRequested, [&] { ++raised; });
    ASSERT_EQ(guard.claim(), Claim::first);

    const struct
    {
        QList<QByteArray> chunks; // sent one after the other
        bool answered;
    } cases[] = {
        { { "raise\n" }, true },
        { { "ra", "ise\n" }, true },
        { { "raise\nraise\n" }, true },
        { { "hello\n" }, false },
        { { "raise!" }, false },
        { { "rai", "ze\n" }, false },
    };
    for (const auto &c : cases) {
        const QByteArray described = c.chunks.join('|');
        const int before = raised;
        QLocalSocket peer;
        peer.connectToServer(InstanceGuard::serverName(profile()));
        ASSERT_TRUE(waitUntil([&] { return peer.state() == QLocalSocket::ConnectedState; })) << described.data();
        for (const QByteArray &chunk : c.chunks) {
            peer.write(chunk);
            peer.flush();
            drainEvents();
        }
        QByteArray reply;
        ASSERT_TRUE(waitUntil([&] {
            reply += peer.readAll();
            return peer.state() == QLocalSocket::UnconnectedState;
        })) << described.data();
        reply += peer.readAll();
        EXPECT_EQ(reply, c.answered ? InstanceGuard::raisedReply : QByteArray()) << described.data();
        EXPECT_EQ(raised - before, c.answered ? 1 : 0) << described.data();
    }
}

TEST_F(InstanceGuardTest, ALockThatCannotBeMadeLeavesTheProfileUnguarded)
{
    writeFile(m_dir.file("plain"), "a file, not a folder");
    InstanceGuard guard(qstr(m_dir.file("plain") / "profile"));
    EXPECT_EQ(guard.claim(), Claim::unguarded);
    EXPECT_FALSE(guard.isListening());
}

TEST_F(InstanceGuardTest, TheSocketIsNamedAfterTheFolderInTheRuntimeFolder)
{
    const QString name = InstanceGuard::serverName(profile());
    EXPECT_EQ(QFileInfo(name).path(), qstr(m_dir.file("runtime")));
    EXPECT_EQ(InstanceGuard::serverName(profile() + QStringLiteral("/../profile/")), name);
    EXPECT_NE(InstanceGuard::serverName(qstr(m_dir.file("other"))), name);
    EXPECT_LT(name.toLocal8Bit().size(), 100) << "fits a socket address";
}

// ---------------------------------------------------------------------------------------------------------
// The real binary

// One start of the application on a profile of its own in a temporary folder (isolatedApplicationEnvironment).
class KestrovaProcess
{
public:
    explicit KestrovaProcess(const std::filesystem::path &profile)
    {
        m_process.setProcessEnvironment(isolatedApplicationEnvironment(profile));
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(applicationBinary(), {});
        m_process.waitForStarted(30000);
    }
    ~KestrovaProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    qint64 pid() const { return m_process.processId(); }
    bool isRunning() const { return m_process.state() == QProcess::Running; }

    // Everything it wrote so far.
    QString output()
    {
        m_output += QString::fromLocal8Bit(m_process.readAll());
        return m_output;
    }

    // Its exit status once it ended by itself; -1 when it did not end in time or crashed.
    int waitForExit(int timeoutMs = 120000)
    {
        if (!m_process.waitForFinished(timeoutMs) || m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        output();
        return m_process.exitCode();
    }

    // Asks it to quit as the session's end does (SIGTERM).
    int quit()
    {
        m_process.terminate();
        return waitForExit();
    }

    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    // The signal that ended it (QProcess gives it as the exit code of a crash); 0 when it ended by itself,
    // -1 when it did not end in time.
    int waitForSignal(int timeoutMs = 120000)
    {
        if (!m_process.waitForFinished(timeoutMs))
            return -1;
        output();
        return m_process.exitStatus() == QProcess::CrashExit ? m_process.exitCode() : 0;
    }

private:
    QProcess m_process;
    QString m_output;
};

class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo(applicationBinary()).isExecutable())
            << "build the kestrova target first: " << qPrintable(applicationBinary());
        // The runtime folder is the session's (0700); the other XDG folders are left for the application.
        std::filesystem::create_directories(m_profile.file("XDG_RUNTIME_DIR"));
        std::filesystem::permissions(m_profile.file("XDG_RUNTIME_DIR"), std::filesystem::perms::owner_all);
        std::filesystem::create_directories(m_profile.file("HOME"));
    }

    QString dataFolder() const { return qstr(m_profile.file("XDG_DATA_HOME") / "Kestrova"); }
    QString lockFile() const { return QDir(dataFolder()).filePath(InstanceGuard::lockFileName); }

    // The pid recorded in the profile's lock file; 0 when there is none.
    qint64 lockHolder() const
    {
        QFile file(lockFile());
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        return file.readLine().trimmed().toLongLong();
    }

    // Until the start holds the profile and listens for later starts.
    bool waitUntilHolding(KestrovaProcess &kestrova)
    {
        const QDir runtime(qstr(m_profile.file("XDG_RUNTIME_DIR")));
        return waitUntil(
                   [&] {
                       return !kestrova.isRunning()
                           || (lockHolder() == kestrova.pid()
                               && !runtime.entryList({ QStringLiteral("Kestrova-*") }, QDir::System).isEmpty());
                   },
                   60000)
            && kestrova.isRunning();
    }

    TempDir m_profile;
};

const QString raiseLine = QStringLiteral("Another start on this profile asked to show the main window");

TEST_F(SingleInstanceTest, ASecondStartRaisesTheRunningOneAndEnds)
{
    const ScopedUmask mask(022);
    KestrovaProcess first(m_profile.path());
    ASSERT_TRUE(waitUntilHolding(first)) << qPrintable(first.output());

    KestrovaProcess second(m_profile.path());
    EXPECT_EQ(second.waitForExit(), 0) << qPrintable(second.output());
    EXPECT_TRUE(waitUntil([&] { return first.output().contains(raiseLine); }, 20000)) << qPrintable(first.output());
    EXPECT_TRUE(first.isRunning());
    EXPECT_EQ(lockHolder(), first.pid());

    // The files of the profile are the owner's only, whatever the umask.
    const struct
    {
        std::filesystem::path path;
        const char *mode;
    } files[] = {
        { m_profile.file("XDG_DATA_HOME"), "0700" },
        { m_profile.file("XDG_DATA_HOME") / "Kestrova", "0700" },
        { m_profile.file("XDG_DATA_HOME") / "Kestrova" / "Kestrova.sqlite", "0600" },
        { m_profile.file("XDG_DATA_HOME") / "Kestrova" / "Kestrova.lock", "0600" },
        { m_profile.file("XDG_DATA_HOME") / "Kestrova" / "Kestrova.sqlite-wal", "0600" },
        { m_profile.file("XDG_DATA_HOME") / "Kestrova" / "Kestrova.sqlite-shm", "0600" },
        { m_profile.file("XDG_CONFIG_HOME"), "0700" },
        { m_profile.file("XDG_CONFIG_HOME") / "Kestrova", "0700" },
        { m_profile.file("XDG_CONFIG_HOME") / "Kestrova" / "Kestrova.conf", "0600" },
    };
    for (const auto &file : files) {
        EXPECT_EQ(modeOf(file.path), file.mode) << file.path;
    }

    EXPECT_EQ(first.quit(), 0) << qPrintable(first.output());
    EXPECT_FALSE(QFileInfo::exists(lockFile())) << "the lock goes with the process";
}

// A stopped first start (SIGSTOP) holds the profile but never answers: a later start says so and ends by
// itself within a bound, and its notice ends at once on SIGTERM or SIGINT.
TEST_F(SingleInstanceTest, ASecondStartAgainstAStoppedFirstOneEndsByItself)
{
    KestrovaProcess first(m_profile.path());
    ASSERT_TRUE(waitUntilHolding(first)) << qPrintable(first.output());
    ASSERT_EQ(::kill(static_cast<pid_t>(first.pid()), SIGSTOP), 0);

    // Its own deadlines end it: the wait for an answer gives up and the notice closes by itself, an exit of
    // its own with a failure (the wait here only guards against a hang; a busy machine stretches it).
    KestrovaProcess second(m_profile.path());
    EXPECT_EQ(second.waitForExit(), EXIT_FAILURE) << qPrintable(second.output());
    EXPECT_TRUE(second.output().contains(QStringLiteral("Kestrova is already running.")))
        << qPrintable(second.output());

    // A signal ends the notice itself, not its timer: the process ends by the signal, where the timer would
    // have ended it with an exit of its own.
    for (const int signal : { SIGTERM, SIGINT }) {
        KestrovaProcess waiting(m_profile.path());
        ASSERT_TRUE(waitUntil([&] { return waiting.output().contains(QStringLiteral("already running")); }, 60000))
            << qPrintable(waiting.output());
        ASSERT_EQ(::kill(static_cast<pid_t>(waiting.pid()), signal), 0);
        EXPECT_EQ(waiting.waitForSignal(), signal) << "the notice closes on signal " << signal;
    }

    // Resumed, the first start still holds the profile and answers the requests that waited for it.
    ::kill(static_cast<pid_t>(first.pid()), SIGCONT);
    EXPECT_TRUE(waitUntil([&] { return first.output().contains(raiseLine); }, 20000)) << qPrintable(first.output());
    EXPECT_EQ(lockHolder(), first.pid());
    EXPECT_EQ(first.quit(), 0) << qPrintable(first.output());
}

// A start killed without a word leaves its lock and its socket file behind; the next start takes both over,
// and a start after that raises it.
TEST_F(SingleInstanceTest, AStaleLockOfAKilledStartIsTakenOver)
{
    KestrovaProcess killed(m_profile.path());
    ASSERT_TRUE(waitUntilHolding(killed)) << qPrintable(killed.output());
    const qint64 deadPid = killed.pid();
    killed.kill();
    ASSERT_EQ(lockHolder(), deadPid) << "the lock of the killed process stays";

    KestrovaProcess next(m_profile.path());
    ASSERT_TRUE(waitUntilHolding(next)) << qPrintable(next.output());
    EXPECT_NE(lockHolder(), deadPid);

    KestrovaProcess later(m_profile.path());
    EXPECT_EQ(later.waitForExit(), 0) << qPrintable(later.output());
    EXPECT_TRUE(waitUntil([&] { return next.output().contains(raiseLine); }, 20000)) << qPrintable(next.output());
    EXPECT_EQ(next.quit(), 0) << qPrintable(next.output());
}

} // namespace
