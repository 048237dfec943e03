#include "ServiceSettings.h"

#include "HttpConnection.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDir>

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
    settings.endpoint = QUrl(defaults.stringForKey(kEndpointKey).trimmed());
    settings.apiKey = defaults.stringForKey(kApiKeyKey);
    settings.signingSecret = defaults.stringForKey(kSigningSecretKey);
    return settings;
}

QString ServiceSettings::installFromDefaults(const platform::UserDefaults &defaults)
{
    const ServiceSettings settings = fromDefaults(defaults);
    setCurrent(settings);
    return settings.unavailableText();
}

QString ServiceSettings::unavailableText() const
{
    QString file = platform::UserDefaults::pathForDomain(QStringLiteral("Corvane"));
    const QString home = QDir::homePath();
    if (file.startsWith(home + u'/'))
        file.replace(0, home.size(), QStringLiteral("~"));
    if (endpoint.isEmpty())
        return QCoreApplication::translate("ServiceSettings",
                                           "No sharing service is set up, so photos cannot be shared yet. Its "
                                           "address goes in the setting \"%1\" of %2.")
            .arg(kEndpointKey, file);
    const QString refusal = HttpConnection::endpointRefusal(endpoint);
    if (refusal.isEmpty())
        return {};
    return QCoreApplication::translate("ServiceSettings",
                                       "The sharing service is not set up correctly, so photos cannot be shared: "
                                       "the setting \"%1\" of %2 is refused (%3).")
        .arg(kEndpointKey, file, refusal);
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
    // Made as a URL, so that an IPv6 address stands in brackets and the key reads back as the same endpoint.
    QUrl key;
    key.setScheme(scheme);
    key.setHost(url.host().toLower());
    key.setPort(port);
    return key.toString();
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
