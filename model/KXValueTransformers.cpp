#include "KXValueTransformers.h"

#include "KXIndexTransformer.h"
#include "KXIsNotNilEmptyTransformer.h"
#include "KXPhoneTransformer.h"
#include "KXStringArrayTransformer.h"

#include <memory>

void registerKXValueTransformers()
{
    using platform::ValueTransformer;
    ValueTransformer::setValueTransformer(std::make_shared<KXIndexTransformer>(), QStringLiteral("KXIndexTransformer"));
    ValueTransformer::setValueTransformer(std::make_shared<KXIsNotNilEmptyTransformer>(),
                                          QStringLiteral("KXIsNotNilEmptyTransformer"));
    ValueTransformer::setValueTransformer(std::make_shared<KXPhoneTransformer>(), QStringLiteral("KXPhoneTransformer"));
    ValueTransformer::setValueTransformer(std::make_shared<KXStringArrayTransformer>(),
                                          QStringLiteral("KXStringArrayTransformer"));
}
