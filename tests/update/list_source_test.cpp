#include "provider/provider_source.h"
#include "settings/settings.h"
#include "support/scoped_settings.h"
#include "update/list_source.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace {

using vistrelo::test::ScopedSettings;
namespace provider = vistrelo::provider;
namespace settings = vistrelo::settings;

// A first start without a saved list shows the debug list only on the list service's path:
// a provider or a playlist set as the source brings its own list.
TEST(OtherSource, IsTheActiveProviderOrAPlaylist)
{
    ScopedSettings scoped;
    EXPECT_FALSE(vistrelo::update::otherSourceConfigured());

    ASSERT_TRUE(provider::saveLogin(QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("viewer")));
    EXPECT_TRUE(vistrelo::update::otherSourceConfigured());
    // Switched away to the list service, the login kept.
    ASSERT_TRUE(provider::setProviderActive(false));
    EXPECT_FALSE(vistrelo::update::otherSourceConfigured());

    ASSERT_TRUE(settings::write(settings::kPlaylist, QStringLiteral("/home/viewer/mine.m3u")));
    EXPECT_TRUE(vistrelo::update::otherSourceConfigured());
}

}  // namespace
