#pragma once

#include <QString>
#include <QUrl>

namespace platform {
class UserDefaults;
}

// Where the photo web service is and how the program identifies itself to it. These are settings of the
// installation, never constants of the source, and never written to a log: the endpoint (scheme, host,
// port), the API key sent with every request and the secret mixed into every signature.
struct ServiceSettings
{
    QUrl endpoint;
    QString apiKey;
    QString signingSecret;

    // The defaults keys the settings are read from.
    static const QString kEndpointKey;
    static const QString kApiKeyKey;
    static const QString kSigningSecretKey;

    static ServiceSettings fromDefaults(const platform::UserDefaults &defaults);
    // What the program does at start-up: the settings in use from the user's defaults. Answers why they
    // cannot be used to share (as unavailableText), empty when they can.
    static QString installFromDefaults(const platform::UserDefaults &defaults);

    // Why photos cannot be shared with these settings, in words for the user: no endpoint set, or one that
    // is refused (not a URL, or plain http to another machine). Empty when the endpoint can be used.
    QString unavailableText() const;
    bool isUsable() const { return unavailableText().isEmpty(); }

    // The endpoint without a trailing slash, as the base of request URIs.
    QString endpointText() const;
    // "https://host:port" (the port always written): the key of the endpoint's connection in the pool.
    static QString hostKeyForUrl(const QUrl &url);

    // The settings in use; empty until the program or a test sets them.
    static ServiceSettings current();
    static void setCurrent(const ServiceSettings &settings);
};
