#include "Sentence.h"

namespace platform {

namespace {

bool endsASentence(QChar last)
{
    return last == u'.' || last == u'!' || last == u'?' || last == QChar(0x2026);
}

} // namespace

QString Sentence::of(const QString &text)
{
    QString sentence = text.trimmed();
    if (sentence.isEmpty())
        return sentence;
    sentence[0] = sentence[0].toUpper();
    if (!endsASentence(sentence.back()))
        sentence += u'.';
    return sentence;
}

QString Sentence::clause(const QString &text)
{
    QString clause = text.trimmed();
    while (clause.endsWith(u'.') && !clause.endsWith(QLatin1String("...")))
        clause.chop(1);
    return clause;
}

} // namespace platform
