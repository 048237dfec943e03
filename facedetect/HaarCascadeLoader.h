#pragma once

#include "HaarCascade.h"

#include <QByteArray>
#include <QString>

#include <memory>

// Reads Haar cascade XML files in both layouts that trained cascades come in: the older one, whose top
// element has type_id "opencv-haar-classifier" (trees of nodes with their features inline, stage links),
// and the newer one, type_id "opencv-cascade-classifier" (BOOST stages of HAAR features, nodes as number
// lists, features in a table of their own). Both give the same prepared cascade. A file that is
// malformed, truncated or asks for anything outside the cascade's window is refused with a reason.
class HaarCascadeLoader
{
public:
    // Files larger than this are refused before they are read; the largest trained cascades are a few MB.
    static constexpr qint64 MaxFileSize = 64 * 1024 * 1024;

    static std::shared_ptr<const HaarCascade> load(const QString &path, QString *error = nullptr);
    static std::shared_ptr<const HaarCascade> loadFromData(const QByteArray &xml, QString *error = nullptr);

    // The trained description before preparation (for tests and tools that compare layouts).
    static bool readTrained(const QByteArray &xml, TrainedHaarCascade *trained, QString *error);
};
