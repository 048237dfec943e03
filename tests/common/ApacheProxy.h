#pragma once

// Apache from the system as an HTTP/1.0 reverse proxy on 127.0.0.1 in front of a service on 127.0.0.1, with its
// configuration in a folder of the test's. It answers every request as HTTP/1.0 and closes the connection after
// the reply; the replies pass a content filter, so they carry no length and their bodies end where the
// connection ends, as servers that rewrite what they pass on send them.
#include "ServerProcess.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace testsupport {

class ApacheProxy : public ServerProcess
{
public:
    ApacheProxy(const QString &folder, quint16 upstreamPort)
        : ServerProcess(QHostAddress(QHostAddress::LocalHost))
    {
        const QString apache = QStandardPaths::findExecutable(QStringLiteral("apache2"),
                                                              {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        const QString modules = QStringLiteral("/usr/lib/apache2/modules");
        if (apache.isEmpty() || !QFileInfo(modules + QStringLiteral("/mod_proxy_http.so")).isFile()
            || !QDir().mkpath(folder))
            return;
        QString loads;
        for (const char *module :
             {"mpm_event", "authz_core", "proxy", "proxy_http", "setenvif", "filter", "substitute"})
            loads += QStringLiteral("LoadModule %1_module %2/mod_%1.so\n").arg(QLatin1String(module), modules);
        // Run by root, the server hands its requests to an unprivileged user.
        const QString user = ::geteuid() == 0 ? QStringLiteral("User daemon\nGroup daemon\n") : QString();
        const QString config = folder + QStringLiteral("/httpd.conf");
        start(apache, {QStringLiteral("-f"), config, QStringLiteral("-DFOREGROUND")}, [=](quint16 port) {
            return writeFile(config,
                             QStringLiteral("ServerRoot %1\nDefaultRuntimeDir %1\nPidFile %1/httpd.pid\n"
                                            "ErrorLog %1/error.log\nLogLevel warn\nServerName 127.0.0.1\n"
                                            "Listen 127.0.0.1:%2\n%4%5"
                                            "StartServers 1\nServerLimit 1\nThreadsPerChild 8\nMaxRequestWorkers 8\n"
                                            "MinSpareThreads 1\nMaxSpareThreads 8\n"
                                            "SetEnvIf Request_URI . downgrade-1.0 force-response-1.0 nokeepalive\n"
                                            "AddOutputFilterByType SUBSTITUTE text/xml\n"
                                            "Substitute \"s/never-in-a-reply/-/\"\n"
                                            "ProxyPass / http://127.0.0.1:%3/\n")
                                 .arg(folder)
                                 .arg(port)
                                 .arg(upstreamPort)
                                 .arg(loads, user));
        });
    }
};

} // namespace testsupport
