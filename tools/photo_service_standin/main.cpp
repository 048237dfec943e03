// photo_service_standin: the loopback stand-in of the photo web service, for demos and manual runs.
//
//   photo_service_standin --port 0 --print-port [--api-key KEY] [--secret SECRET] [--account EMAIL:PASSWORD]...
//                         [--log FILE]
//
// With --print-port the port number stands alone on the first line of standard output. With --log each
// request answered adds a line to FILE: the command, the account and, for a photo upload, its byte count, for a
// share, the addresses it goes to.
#include "PhotoServiceStandin.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Loopback stand-in of the photo web service"));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption printPortOption(QStringLiteral("print-port"),
                                             QStringLiteral("Print the port on the first line of the output."));
    const QCommandLineOption keyOption(QStringLiteral("api-key"), QStringLiteral("API key the clients send."),
                                       QStringLiteral("key"), QStringLiteral("standin-api-key"));
    const QCommandLineOption secretOption(QStringLiteral("secret"), QStringLiteral("Signing secret."),
                                          QStringLiteral("secret"), QStringLiteral("standin-signing-secret"));
    const QCommandLineOption accountOption(QStringLiteral("account"), QStringLiteral("An account EMAIL:PASSWORD."),
                                           QStringLiteral("account"));
    const QCommandLineOption logOption(
        QStringLiteral("log"),
        QStringLiteral("Append a line per request answered to FILE: command, account, a photo's byte count, a "
                       "share's addresses."),
        QStringLiteral("FILE"));
    parser.addOptions({portOption, printPortOption, keyOption, secretOption, accountOption, logOption});
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        std::fprintf(stderr, "photo_service_standin: --port needs a number from 0 to 65535\n");
        return 2;
    }
    PhotoServiceStandin standin(parser.value(keyOption), parser.value(secretOption));
    for (const QString &account : parser.values(accountOption)) {
        const qsizetype colon = account.indexOf(u':');
        if (colon <= 0) {
            std::fprintf(stderr, "photo_service_standin: --account needs EMAIL:PASSWORD\n");
            return 2;
        }
        standin.addAccount(account.left(colon), account.mid(colon + 1));
    }
    if (parser.isSet(logOption) && !standin.setLogFile(parser.value(logOption))) {
        std::fprintf(stderr, "photo_service_standin: cannot write the log %s\n", qPrintable(parser.value(logOption)));
        return 2;
    }
    if (!standin.listen(quint16(port))) {
        std::fprintf(stderr, "photo_service_standin: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    if (parser.isSet(printPortOption)) {
        std::printf("%u\n", unsigned(standin.port()));
        std::fflush(stdout);
    }
    return app.exec();
}
