#pragma once

// nginx from the system as a reverse proxy on this machine in front of a service on 127.0.0.1, with its own
// prefix and configuration in a folder of the test's. It listens on the loopback address `listen` (127.0.0.1 or
// ::1); `keepAlive` is its keepalive_timeout towards the client and the service ("1s": idle connections close
// after a second; "0": every reply says "Connection: close"), and `requestsPerConnection`, when not 0, its
// keepalive_requests towards the client (1: each connection closes after its first reply, which says so).
#include "ServerProcess.h"

#include <QDir>
#include <QStandardPaths>

namespace testsupport {

class NginxProxy : public ServerProcess
{
public:
    NginxProxy(const QString &folder, quint16 upstreamPort, const QString &keepAlive = QStringLiteral("75s"),
               const QHostAddress &listen = QHostAddress(QHostAddress::LocalHost), int requestsPerConnection = 0)
        : ServerProcess(listen)
    {
        const QString nginx = QStandardPaths::findExecutable(QStringLiteral("nginx"),
                                                             {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        if (nginx.isEmpty() || !QDir().mkpath(folder + QStringLiteral("/temp")))
            return;
        const QString config = folder + QStringLiteral("/nginx.conf");
        const QString requests = requestsPerConnection > 0
            ? QStringLiteral("  keepalive_requests %1;\n").arg(requestsPerConnection)
            : QString();
        start(nginx,
              {QStringLiteral("-p"), folder, QStringLiteral("-c"), config, QStringLiteral("-e"),
               folder + QStringLiteral("/error.log")},
              [=, this](quint16 port) {
                  return writeFile(
                      config,
                      QStringLiteral("daemon off;\nmaster_process off;\nworker_processes 1;\npid %1/nginx.pid;\n"
                                     "error_log %1/error.log warn;\nevents { worker_connections 64; }\n"
                                     "http {\n  access_log off;\n  client_body_temp_path %1/temp/body;\n"
                                     "  proxy_temp_path %1/temp/proxy;\n  fastcgi_temp_path %1/temp/fastcgi;\n"
                                     "  uwsgi_temp_path %1/temp/uwsgi;\n  scgi_temp_path %1/temp/scgi;\n"
                                     "  client_max_body_size 64m;\n  keepalive_timeout %4;\n%6"
                                     "  upstream service { server 127.0.0.1:%3; keepalive 4; keepalive_timeout %4; }\n"
                                     "  server {\n    listen %5:%2;\n    location / {\n"
                                     "      proxy_pass http://service;\n      proxy_http_version 1.1;\n"
                                     "      proxy_set_header Connection \"\";\n    }\n  }\n}\n")
                          .arg(folder)
                          .arg(port)
                          .arg(upstreamPort)
                          .arg(keepAlive, hostText(), requests));
              });
    }
};

} // namespace testsupport
