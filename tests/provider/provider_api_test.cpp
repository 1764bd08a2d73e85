// The login's addresses, the stored addresses and their resolution, the masking of the
// password, and the password file.
#include "provider/password_store.h"
#include "provider/provider_api.h"
#include "provider/provider_source.h"
#include "settings/settings.h"
#include "support/full_filesystem.h"
#include "support/scoped_settings.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vistrelo::test {
namespace {

namespace prov = provider;

// Tests the provider address helpers and the saved-login storage. They cover turning a typed
// server into a normalised URL, building API, guide and stream addresses from a Login, resolving
// "provider:" addresses through the login held in memory, and masking the password in text. The
// storage tests check that settings keep the server and user but not the password, and that the
// password file is written with mode 0600 and refused once that mode is widened. They also check
// that a full disk leaves the old password whole, and that the secret store reports NoStore when
// there is no session bus.
TEST(ProviderAddresses, TheServerIsTakenAsUsersTypeIt)
{
    // Each case pairs typed input with the expected server string, and an empty expectation means
    // serverAddress returns no value. Spaces and a trailing slash are trimmed, the scheme is
    // lowercased and a player_api.php path is dropped, while another path stays without its slash.
    // Credentials, a query, a non-http scheme and empty input are refused.
    const struct {
        const char* typed;
        const char* server;  // empty: refused
    } cases[] = {
        {"tv.example.com:8080", "http://tv.example.com:8080"},
        {" http://tv.example.com:8080/ ", "http://tv.example.com:8080"},
        {"HTTPS://tv.example.com/player_api.php", "https://tv.example.com"},
        {"http://tv.example.com/sub/", "http://tv.example.com/sub"},
        {"ftp://tv.example.com", ""},
        {"http://user:pw@tv.example.com", ""},
        {"http://tv.example.com/?username=a", ""},
        {"", ""},
        {"file:///etc/passwd", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::optional<QUrl> server = prov::serverAddress(QString::fromUtf8(c.typed));
        // A refusal is compared as an empty QString, so a wrong address and an unexpected refusal
        // both show in the failure message.
        EXPECT_EQ(server ? server->toString() : QString(), QString::fromUtf8(c.server));
    }
}

TEST(ProviderAddresses, TheLoginIsEncodedSoNothingOfItChangesTheRequest)
{
    // The user and the password hold space, &, /, ?, =, #, + and %, each of which would change the
    // request if it were left unencoded.
    const prov::Login login{QUrl(QStringLiteral("http://tv.example:8080")), QStringLiteral("a b&c"),
                            QStringLiteral("p/w?&x=1#+%")};
    const QUrl api = prov::apiAddress(login, QStringLiteral("get_live_streams"));
    // In the query every reserved character of the login is percent-encoded, e.g. & becomes %26
    // and / becomes %2F, so username and password each stay one parameter ahead of action.
    EXPECT_EQ(api.toString(QUrl::FullyEncoded),
              "http://tv.example:8080/player_api.php?username=a%20b%26c&password=p%2Fw%3F%26x%3D1%23%2B%25"
              "&action=get_live_streams");
    EXPECT_EQ(prov::guideAddress(login).path(), "/xmltv.php");
    // In the stream path only what a path segment needs is escaped: space, /, ?, # and % are
    // encoded, while &, = and + stay literal because they mean nothing inside a path.
    EXPECT_EQ(*prov::resolvedStreamAddress(QStringLiteral("provider:live/42.ts"), login),
              "http://tv.example:8080/live/a%20b&c/p%2Fw%3F&x=1%23+%25/42.ts");
    EXPECT_EQ(*prov::resolvedStreamAddress(QStringLiteral("provider:live/42.m3u8"), login),
              "http://tv.example:8080/live/a%20b&c/p%2Fw%3F&x=1%23+%25/42.m3u8");
    // Only what the conversion writes is resolved.
    for (const char* other : {"provider:live/../x.ts", "provider:live/42.mp4", "provider:live/.ts",
                              "provider:xmltv.php", "http://tv.example/live/1.ts"})
        EXPECT_FALSE(prov::resolvedStreamAddress(QString::fromLatin1(other), login)) << other;
}

TEST(ProviderAddresses, PlayAndGuideAddressesNeedTheLoginInMemory)
{
    // The login in memory is state shared between calls, so it is cleared first. Without it,
    // playAddress gives an empty string for a provider address and returns an ordinary URL
    // unchanged.
    prov::clearSessionLogin();
    EXPECT_EQ(prov::playAddress(QStringLiteral("provider:live/1.ts")), QString());
    EXPECT_EQ(prov::playAddress(QStringLiteral("http://a.example/1.ts")), "http://a.example/1.ts");
    EXPECT_EQ(prov::resolvedGuideSources(QStringLiteral("provider:xmltv.php")), QString());

    prov::setSessionLogin({QUrl(QStringLiteral("http://tv.example")), QStringLiteral("u"), QStringLiteral("pw")});
    EXPECT_EQ(prov::playAddress(QStringLiteral("provider:live/1.ts")), "http://tv.example/live/u/pw/1.ts");
    // resolvedGuideSources takes a comma-separated list and replaces only the provider entry,
    // keeping the other sources in their place.
    EXPECT_EQ(prov::resolvedGuideSources(QStringLiteral("http://g.example/a.xml,provider:xmltv.php")),
              "http://g.example/a.xml,http://tv.example/xmltv.php?username=u&password=pw");
    // Cleared again so this login does not carry into later tests.
    prov::clearSessionLogin();
}

TEST(ProviderAddresses, ThePasswordIsMaskedAsTypedAndEncoded)
{
    const QString password = QStringLiteral("p/w&x=1");
    // The password is masked in each form it can take: as typed, encoded as a path segment, and
    // fully encoded as a query value. Each occurrence becomes ***.
    EXPECT_EQ(prov::withoutPassword(QStringLiteral("http://s/live/u/p%2Fw&x=1/1.ts and p%2Fw%26x%3D1 and p/w&x=1"),
                                    password),
              "http://s/live/u/***/1.ts and *** and ***");
    // Lowercase hex escapes are matched as well, so masking does not depend on which case the
    // encoder used.
    EXPECT_EQ(prov::withoutPassword(QStringLiteral("p%2fw%26x%3d1"), password), "***");
}

TEST(ProviderSettings, TheLoginIsSavedWithoutThePassword)
{
    // ScopedSettings gives the test its own settings file, which is read back below through
    // scoped.file().
    ScopedSettings scoped;
    EXPECT_FALSE(prov::readSavedLogin());
    ASSERT_TRUE(prov::saveLogin(QUrl(QStringLiteral("http://tv.example:8080")), QStringLiteral("viewer")));
    const std::optional<prov::SavedLogin> saved = prov::readSavedLogin();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->server, QUrl(QStringLiteral("http://tv.example:8080")));
    // Saving a login also marks the provider active, and switching it off keeps the saved login.
    EXPECT_TRUE(prov::providerIsActive());
    ASSERT_TRUE(prov::setProviderActive(false));
    EXPECT_FALSE(prov::providerIsActive());
    EXPECT_TRUE(prov::readSavedLogin());
    // The raw file is read to see that the [Provider] group holds Server and User; saveLogin is
    // never given the password.
    const QByteArray file = [&] {
        QFile f(scoped.file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_TRUE(file.contains("[Provider]"));
    EXPECT_TRUE(file.contains("Server=http://tv.example:8080"));
    EXPECT_TRUE(file.contains("User=viewer"));
    ASSERT_TRUE(prov::forgetSavedLogin());
    EXPECT_FALSE(prov::readSavedLogin());
}

TEST(PasswordFile, IsTheUsersAloneAndDistrustedOtherwise)
{
    ScopedSettings scoped;
    // Non-ASCII letters and a space check that the password's text comes back exactly.
    const QString password = QStringLiteral("p\u00e4ss w\u00f6rd");
    ::umask(022);
    ASSERT_TRUE(prov::password_file::write(password));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(prov::password_file::path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(prov::password_file::read(), password);

    // Opened up by someone: not used.
    ASSERT_EQ(::chmod(QFile::encodeName(prov::password_file::path()).constData(), 0644), 0);
    // Once group or others may read the file, read returns no value instead of the password.
    EXPECT_FALSE(prov::password_file::read());
    EXPECT_TRUE(prov::password_file::remove());
    EXPECT_FALSE(QFileInfo::exists(prov::password_file::path()));
}

// On a full disk the new password is refused and the one kept stays whole.
TEST(PasswordFile, AFullDiskKeepsThePasswordItHeld)
{
    ScopedSettings scoped;
    // The full filesystem is placed at the directory holding the password file; where it cannot be
    // mounted, the test is skipped with the reason it gives.
    FullFilesystem disk(QFileInfo(prov::password_file::path()).absolutePath());
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    ASSERT_TRUE(prov::password_file::write(QStringLiteral("kept")));
    ASSERT_TRUE(disk.fill());
    // On the filled disk the longer password cannot be written, so write reports failure and read
    // still returns the earlier one.
    EXPECT_FALSE(prov::password_file::write(QStringLiteral("a much longer password that does not fit")));
    EXPECT_EQ(prov::password_file::read(), QStringLiteral("kept"));
}

// Without a session bus there is no secret store: said as such, never a plain-text fallback.
TEST(SecretStore, WithoutABusThereIsNone)
{
    ScopedSettings scoped;
    // With no session bus, both write and read report NoStore rather than success or another
    // error.
    EXPECT_EQ(prov::secret_store::writeNow(QStringLiteral("provider test"), QStringLiteral("pw")),
              prov::StoreOutcome::NoStore);
    QString read;
    EXPECT_EQ(prov::secret_store::readNow(QStringLiteral("provider test"), &read), prov::StoreOutcome::NoStore);
    EXPECT_TRUE(read.isEmpty());
    QFile settings(scoped.file());
    // If a settings file exists it must not contain the password, which shows that nothing was
    // stored as plain text in its place.
    EXPECT_TRUE(!settings.open(QIODevice::ReadOnly) || !settings.readAll().contains("pw"));
}

}  // namespace
}  // namespace vistrelo::test
