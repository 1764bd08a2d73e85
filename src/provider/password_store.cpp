/*
 * Keeps the provider's password either in the desktop's secret store through QtKeychain jobs or in
 * a private file beside the settings. Each store call builds a self-deleting job for one key and
 * connects its finished signal to the caller's context object. It turns the job's error into a
 * StoreOutcome before calling back. The Now variants run the same calls inside a local event loop,
 * which waitFor quits on the answer or on a timer. The file functions all work on one fixed path:
 * it is written whole through QSaveFile and refused on read when group or others may read or write
 * it.
 */
#include "provider/password_store.h"

#include "files/whole_file.h"
#include "settings/settings.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace vistrelo::provider {
namespace {

const QString kService = QStringLiteral("Vistrelo");
constexpr qint64 kMaxPasswordFileBytes = 4096;

// Three outcomes only: any error other than a missing entry is reported as NoStore, so callers
// never have to tell the backend's many failures apart.
StoreOutcome outcomeOf(const QKeychain::Job& job)
{
    switch (job.error()) {
    case QKeychain::NoError:
        return StoreOutcome::Done;
    case QKeychain::EntryNotFound:
        return StoreOutcome::NotFound;
    default:
        // No backend, a locked or refused store, a broken bus: the user is told there is no
        // secret store and chooses another way. The error text names no password.
        qWarning().noquote() << "Secret store:" << job.errorString();
        return StoreOutcome::NoStore;
    }
}

template <typename JobType>
JobType* newJob(const QString& key)
{
    auto* job = new JobType(kService);
    // The job frees itself once it has finished, so no caller holds or deletes a pointer to it.
    job->setAutoDelete(true);
    // Never QtKeychain's fallback into a plain settings file.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// The answer is tied to a local context object, which is declared after the loop and result and so
// is destroyed first. A job answering after the timeout therefore finds its connection gone
// instead of writing into this frame's freed locals. A timeout leaves result empty, which gives
// NoStore.
template <typename Start>
StoreOutcome waitFor(int timeoutMs, Start&& start)
{
    QEventLoop loop;
    std::optional<StoreOutcome> result;
    QObject context;
    start(&context, [&](StoreOutcome outcome) {
        result = outcome;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // The loop runs only if no answer has arrived while start ran.
    if (!result)
        loop.exec();
    return result.value_or(StoreOutcome::NoStore);
}

}  // namespace

namespace secret_store {

void read(const QString& key, QObject* context, ReadDone done)
{
    auto* job = newJob<QKeychain::ReadPasswordJob>(key);
    QObject::connect(job, &QKeychain::Job::finished, context, [done = std::move(done)](QKeychain::Job* j) {
        const StoreOutcome outcome = outcomeOf(*j);
        // The password text is read from the job only when it succeeded; NotFound and NoStore pass
        // an empty string.
        done(outcome, outcome == StoreOutcome::Done ? static_cast<QKeychain::ReadPasswordJob*>(j)->textData()
                                                    : QString());
    });
    job->start();
}

void write(const QString& key, const QString& password, QObject* context, Done done)
{
    auto* job = newJob<QKeychain::WritePasswordJob>(key);
    job->setTextData(password);
    QObject::connect(job, &QKeychain::Job::finished, context,
                     [done = std::move(done)](QKeychain::Job* j) { done(outcomeOf(*j)); });
    job->start();
}

void remove(const QString& key, QObject* context, Done done)
{
    auto* job = newJob<QKeychain::DeletePasswordJob>(key);
    QObject::connect(job, &QKeychain::Job::finished, context,
                     [done = std::move(done)](QKeychain::Job* j) { done(outcomeOf(*j)); });
    job->start();
}

StoreOutcome readNow(const QString& key, QString* password, int timeoutMs)
{
    return waitFor(timeoutMs, [&](QObject* context, auto finish) {
        read(key, context, [password, finish](StoreOutcome outcome, const QString& text) {
            // The caller may pass no password pointer and take only the outcome.
            if (password)
                *password = text;
            finish(outcome);
        });
    });
}

StoreOutcome writeNow(const QString& key, const QString& password, int timeoutMs)
{
    return waitFor(timeoutMs, [&](QObject* context, auto finish) { write(key, password, context, finish); });
}

StoreOutcome removeNow(const QString& key, int timeoutMs)
{
    return waitFor(timeoutMs, [&](QObject* context, auto finish) { remove(key, context, finish); });
}

}  // namespace secret_store

namespace password_file {

QString path()
{
    // The settings file's folder joined with "provider-password", so the file moves with the
    // settings.
    return QFileInfo(settings::Store().fileName()).dir().filePath(QStringLiteral("provider-password"));
}

bool write(const QString& password)
{
    const QString file = path();
    // Makes the settings folder if it is not there yet, as on a first run.
    if (!QFileInfo(file).dir().mkpath(QStringLiteral(".")))
        return false;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // Before the first byte: the temporary file must never be readable by others.
    if (!out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    const QByteArray bytes = password.toUtf8();
    if (out.write(bytes) != bytes.size())
        return false;
    // A full disk keeps the file as it was rather than a cut password.
    return files::commitWhole(out);
}

std::optional<QString> read()
{
    QFile in(path());
    if (!in.exists())
        return std::nullopt;
    // Any read or write bit for group or others makes the file untrusted, e.g. mode 0640 or 0602.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                            | QFileDevice::WriteOther;
    if (in.permissions() & others) {
        qWarning().noquote() << "Provider: the password file" << in.fileName()
                             << "is readable by others; it is not used";
        return std::nullopt;
    }
    // A file over 4096 bytes is not read at all.
    if (!in.open(QIODevice::ReadOnly) || in.size() > kMaxPasswordFileBytes)
        return std::nullopt;
    const QString password = QString::fromUtf8(in.readAll());
    // An empty file counts as no password.
    if (password.isEmpty())
        return std::nullopt;
    return password;
}

bool remove()
{
    // A file that is already gone counts as removed and returns true.
    return !QFile::exists(path()) || QFile::remove(path());
}

}  // namespace password_file

}  // namespace vistrelo::provider
