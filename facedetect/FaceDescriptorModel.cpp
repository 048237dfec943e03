/*
 * Loads the face network from a folder, proves it usable, and runs chips through it. load checks
 * the recorded size and SHA-256 before OpenCV parses the graph, then makes a trial run through
 * describe, so a model it returns has already given a valid descriptor. One program-wide model
 * sits behind shared and setShared, guarded by its own lock, while each model has a second lock
 * that lets one chip through at a time.
 */
#include "FaceDescriptorModel.h"

#include <Bundle.h>

#include <opencv2/dnn/dnn.hpp>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cmath>

// Defined here so that the header needs no OpenCV network types.
struct FaceDescriptorModel::Network
{
    cv::dnn::Net net;
};

namespace {

std::mutex sharedLock;
std::shared_ptr<FaceDescriptorModel> sharedModel;
// Set after a failed load as well, so the files are not read and the warning is not logged again
// on each call.
bool sharedTried = false;
QString sharedError;

} // namespace

FaceDescriptorModel::FaceDescriptorModel()
    : m_network(std::make_unique<Network>())
{
}

// Must stay in this file: destroying the unique_ptr needs the complete Network type.
FaceDescriptorModel::~FaceDescriptorModel() = default;

std::shared_ptr<FaceDescriptorModel> FaceDescriptorModel::load(const QString &folder, QString *error)
{
    const auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return std::shared_ptr<FaceDescriptorModel>();
    };
    const QDir dir(folder);
    QFile digestFile(dir.filePath(QLatin1String(DigestName)));
    if (!digestFile.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("%1 cannot be read: %2").arg(digestFile.fileName(), digestFile.errorString()));
    // simplified() trims the ends and folds runs of white space, a final newline included, so a
    // good record splits into exactly two fields.
    const QList<QByteArray> recorded = digestFile.read(200).simplified().split(' ');
    bool sizeRead = false;
    // sizeRead stays false when there are not two fields, so the next test covers that case too.
    const qint64 expectedSize = recorded.size() == 2 ? recorded[1].toLongLong(&sizeRead) : 0;
    if (!sizeRead || recorded[0].size() != 64)
        return refuse(QStringLiteral("%1 does not hold a SHA-256 and a size").arg(digestFile.fileName()));
    QFile graphFile(dir.filePath(QLatin1String(GraphName)));
    if (!graphFile.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("%1 cannot be read: %2").arg(graphFile.fileName(), graphFile.errorString()));
    if (graphFile.size() != expectedSize)
        return refuse(QStringLiteral("%1 has %2 bytes instead of %3")
                          .arg(graphFile.fileName())
                          .arg(graphFile.size())
                          .arg(expectedSize));
    const QByteArray graph = graphFile.readAll();
    // readAll returns what it got when reading fails midway, hence the second size check.
    if (graph.size() != expectedSize)
        return refuse(QStringLiteral("%1 could not be read whole").arg(graphFile.fileName()));
    if (QCryptographicHash::hash(graph, QCryptographicHash::Sha256).toHex() != recorded[0].toLower())
        return refuse(QStringLiteral("%1 is damaged: its SHA-256 is not the one recorded").arg(graphFile.fileName()));

    // The constructor is private, which rules out make_shared.
    std::shared_ptr<FaceDescriptorModel> model(new FaceDescriptorModel);
    model->m_digest = recorded[0].toLower();
    try {
        model->m_network->net = cv::dnn::readNetFromONNX(graph.constData(), size_t(graph.size()));
        model->m_network->net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
        model->m_network->net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    } catch (const cv::Exception &e) {
        return refuse(QStringLiteral("%1 cannot be read as a network: %2").arg(graphFile.fileName(), e.what()));
    }
    // A trial run on a plain grey chip: a graph with another input or output shape is refused
    // here, not later at every face.
    if (!model->describe(cv::Mat(ChipSide, ChipSide, CV_8UC3, cv::Scalar(128, 128, 128))))
        return refuse(QStringLiteral("%1 does not give %2 numbers for a face").arg(graphFile.fileName()).arg(DescriptorSize));
    return model;
}

std::optional<FaceDescriptorModel::Descriptor> FaceDescriptorModel::describe(const cv::Mat &chip) const
{
    if (chip.rows != ChipSide || chip.cols != ChipSide || chip.type() != CV_8UC3)
        return std::nullopt;
    // The network takes the red, green and blue values 0 to 255 as they are; it subtracts the mean itself.
    const cv::Mat blob = cv::dnn::blobFromImage(chip, 1.0, cv::Size(), cv::Scalar(), true, false, CV_32F);
    cv::Mat out;
    try {
        // The input set on the network belongs to the forward call that follows, so one lock spans
        // both. The clone is made under it too, since the output may share memory that the next
        // run overwrites.
        std::lock_guard<std::mutex> hold(m_lock);
        m_network->net.setInput(blob);
        out = m_network->net.forward().clone();
    } catch (const cv::Exception &) {
        return std::nullopt;
    }
    if (out.total() != DescriptorSize || out.type() != CV_32F)
        return std::nullopt;
    Descriptor descriptor;
    const float *values = out.ptr<float>();
    for (int i = 0; i < DescriptorSize; ++i) {
        // One NaN or infinity would spoil every distance computed from the descriptor, so the
        // whole of it is dropped.
        if (!std::isfinite(values[i]))
            return std::nullopt;
        descriptor[size_t(i)] = values[i];
    }
    return descriptor;
}

QString FaceDescriptorModel::shippedFolder()
{
    return QDir(platform::Bundle::mainBundle().resourcePath()).filePath(QLatin1String(Folder));
}

std::shared_ptr<FaceDescriptorModel> FaceDescriptorModel::shared()
{
    // Held during the load, so threads that arrive meanwhile wait for its outcome instead of
    // loading a second time.
    std::lock_guard<std::mutex> hold(sharedLock);
    if (!sharedTried) {
        sharedTried = true;
        sharedModel = load(shippedFolder(), &sharedError);
        if (!sharedModel)
            qWarning("Corvane: faces are not recognised: %s", qPrintable(sharedError));
    }
    return sharedModel;
}

// Does not load anything itself: the text is empty until shared() has tried and failed, or
// setShared was given null.
QString FaceDescriptorModel::loadError()
{
    std::lock_guard<std::mutex> hold(sharedLock);
    return sharedError;
}

// Marking the load as tried keeps shared() from replacing this choice, null included. Callers that
// hold the previous model keep it alive through their own pointer.
void FaceDescriptorModel::setShared(std::shared_ptr<FaceDescriptorModel> model)
{
    std::lock_guard<std::mutex> hold(sharedLock);
    sharedModel = std::move(model);
    sharedTried = true;
    sharedError = sharedModel ? QString() : QStringLiteral("no model");
}
