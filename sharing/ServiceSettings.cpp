#include "ServiceSettings.h"

#include "UserDefaults.h"

#include <mutex>

const QString ServiceSettings::kEndpointKey = QStringLiteral("VRKServiceEndpoint");
const QString ServiceSettings::kApiKeyKey = QStringLiteral("VRKServiceAPIKey");
const QString ServiceSettings::kSigningSecretKey = QStringLiteral("VRKServiceSigningSecret");

namespace {

std::mutex &settingsMutex()
{
    static std::mutex mutex;
    return mutex;
}

ServiceSettings &settingsInUse()
{
    static ServiceSettings settings;
    return settings;
}

} // namespace

ServiceSettings ServiceSettings::fromDefaults(const platform::UserDefaults &defaults)
{
    ServiceSettings settings;
    settings.endpoint = QUrl(defaults.stringForKey(kEndpointKey));
    settings.apiKey = defaults.stringForKey(kApiKeyKey);
    settings.signingSecret = defaults.stringForKey(kSigningSecretKey);
    return settings;
}

QString ServiceSettings::endpointText() const
{
    QString text = endpoint.toString(QUrl::FullyEncoded);
    while (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

QString ServiceSettings::hostKeyForUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    const int port = url.port(scheme == QLatin1String("https") ? 443 : 80);
    return QStringLiteral("%1://%2:%3").arg(scheme, url.host().toLower()).arg(port);
}

ServiceSettings ServiceSettings::current()
{
    std::lock_guard lock(settingsMutex());
    return settingsInUse();
}

void ServiceSettings::setCurrent(const ServiceSettings &settings)
{
    std::lock_guard lock(settingsMutex());
    settingsInUse() = settings;
}
