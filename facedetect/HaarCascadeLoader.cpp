/*
 * Reads a cascade from XML in either of two layouts and hands it on to be checked and prepared.
 * The text first becomes a small tree of elements; the type_id of the cascade element then picks
 * the layout, whose reader fetches children by name and converts their text to numbers. Any
 * problem on the way is thrown as a LoadError, and readTrained turns it into false and a message,
 * so the helpers never return a failure. Mostly the form of the file is judged here, while window
 * bounds, links and counts are left to HaarCascade::prepare.
 */
#include "HaarCascadeLoader.h"

#include <QFile>
#include <QXmlStreamReader>

#include <cmath>

namespace {

// The files are plain nested elements with number lists as text: a small tree of them is all we need.
struct XmlElement
{
    QString name;
    QString typeId;
    // The element's own text without that of its children; pieces split by a comment or a child
    // are joined.
    QString text;
    std::vector<XmlElement> children;

    const XmlElement *child(QStringView childName) const
    {
        // The first match wins. The pointer leads into this element's list, so it is good only
        // while the list stays unchanged.
        for (const XmlElement &c : children) {
            if (c.name == childName)
                return &c;
        }
        return nullptr;
    }
};

// The root has depth 0, so depth 16 is still read and 17 refused. This bounds the recursion of
// readElement.
constexpr int MaxDepth = 16;

class LoadError
{
public:
    explicit LoadError(QString why)
        : reason(std::move(why))
    { }
    QString reason;
};

// Since this never returns, callers can use a value right after its check, as required does with
// its pointer.
[[noreturn]] void fail(const QString &why)
{
    throw LoadError(why);
}

// Expects the reader to stand on a start tag and leaves it on the matching end tag, so the
// caller's loop carries on with the next sibling.
void readElement(QXmlStreamReader &xml, XmlElement &element, int depth)
{
    if (depth > MaxDepth)
        fail(QStringLiteral("elements nested too deeply"));
    element.name = xml.name().toString();
    element.typeId = xml.attributes().value(QStringLiteral("type_id")).toString();
    while (xml.readNext() != QXmlStreamReader::Invalid) {
        if (xml.isStartElement()) {
            // The new child is filled in place; the reference holds during the call because only
            // the child's own list grows.
            element.children.emplace_back();
            readElement(xml, element.children.back(), depth + 1);
        } else if (xml.isCharacters() && !xml.isWhitespace()) {
            element.text += xml.text();
        } else if (xml.isEndElement()) {
            return;
        }
    }
    // Reached when the reader reports an error or the input ends before the closing tag.
    fail(QStringLiteral("malformed XML: %1").arg(xml.errorString()));
}

// The cascade element: the first element under the document's root.
XmlElement readCascadeElement(const QByteArray &data)
{
    QXmlStreamReader xml(data);
    // Skips the XML declaration and any comments ahead of the root. Empty input ends the loop too
    // and fails below.
    while (!xml.atEnd() && !xml.isStartElement())
        xml.readNext();
    if (!xml.isStartElement())
        fail(QStringLiteral("no XML document"));
    XmlElement root;
    readElement(xml, root, 0);
    if (root.children.empty())
        fail(QStringLiteral("no cascade in the file"));
    // Moved out because root is local. Further elements under the root are ignored.
    return std::move(root.children.front());
}

const XmlElement &required(const XmlElement &parent, QStringView name)
{
    const XmlElement *c = parent.child(name);
    if (!c)
        fail(QStringLiteral("missing <%1> in <%2>").arg(name, parent.name));
    return *c;
}

std::vector<double> numbers(const XmlElement &e)
{
    // Turns line breaks, tabs and runs of blanks into single spaces, so one separator is enough.
    // The string needs a name because the tokens are views into it.
    QString text = e.text.simplified();
    std::vector<double> values;
    for (QStringView token : QStringView(text).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool ok = false;
        const double v = token.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            fail(QStringLiteral("<%1> holds something that is not a number").arg(e.name));
        values.push_back(v);
    }
    // Empty text yields an empty list, not a failure; callers check the count they need.
    return values;
}

double number(const XmlElement &e)
{
    const std::vector<double> v = numbers(e);
    if (v.size() != 1)
        fail(QStringLiteral("<%1> should hold one number").arg(e.name));
    return v.front();
}

int integer(double v, const QString &what)
{
    // "3." and "3.0" pass as 3, while 3.5 is refused. The limit keeps the value within int,
    // outside of which the conversion would be undefined.
    if (v != std::trunc(v) || std::fabs(v) > 1e9)
        fail(QStringLiteral("%1 is not a whole number").arg(what));
    return int(v);
}

int integer(const XmlElement &e)
{
    return integer(number(e), QStringLiteral("<%1>").arg(e.name));
}

// "x y w h weight" per rectangle, in either layout.
HaarFeature readFeatureRects(const XmlElement &rects, const XmlElement *tilted)
{
    HaarFeature feature;
    // A missing element means an upright feature.
    feature.tilted = tilted && integer(*tilted) != 0;
    for (const XmlElement &r : rects.children) {
        // Tested before the write, since rect has room for three. Too few rectangles are left for
        // prepare to refuse.
        if (feature.rectCount == 3)
            fail(QStringLiteral("a feature has more than three rectangles"));
        const std::vector<double> v = numbers(r);
        if (v.size() != 5)
            fail(QStringLiteral("a feature rectangle needs five numbers"));
        const QString what = QStringLiteral("a rectangle coordinate");
        feature.rect[size_t(feature.rectCount++)]
            = {integer(v[0], what), integer(v[1], what), integer(v[2], what), integer(v[3], what), float(v[4])};
    }
    return feature;
}

QSize sizeFromPair(const XmlElement &e)
{
    const std::vector<double> v = numbers(e);
    if (v.size() != 2)
        fail(QStringLiteral("<size> should hold a width and a height"));
    return {integer(v[0], QStringLiteral("the width")), integer(v[1], QStringLiteral("the height"))};
}

// Older layout: a node links to another node (left_node/right_node) or ends in a value (left_val/right_val);
// the values become the classifier's leaves in the order they appear, left before right.
int readOldLink(const XmlElement &node, QStringView nodeKey, QStringView valueKey, HaarClassifier &c)
{
    // A node link wins if both elements are present.
    if (const XmlElement *n = node.child(nodeKey))
        return integer(*n);
    const XmlElement &value = required(node, valueKey);
    c.leaves.push_back(float(number(value)));
    // The leaf just added has index size - 1, negated to mark it as a leaf. A stump stores its two
    // values as leaves 0 and 1 and gets the links 0 and -1.
    return -int(c.leaves.size() - 1);
}

HaarClassifier readOldClassifier(const XmlElement &tree)
{
    HaarClassifier c;
    // Nodes are numbered by their order here, and left_node and right_node refer to those numbers.
    for (const XmlElement &n : tree.children) {
        HaarNode node;
        const XmlElement &feature = required(n, u"feature");
        node.feature = readFeatureRects(required(feature, u"rects"), feature.child(u"tilted"));
        node.threshold = float(number(required(n, u"threshold")));
        // Left has to be read before right, as reading adds leaves. If node 0 has a left value and
        // links right to node 1, which has two values, the links are 0 and 1, then -1 and -2, with
        // three leaves for two nodes.
        node.left = readOldLink(n, u"left_node", u"left_val", c);
        node.right = readOldLink(n, u"right_node", u"right_val", c);
        c.nodes.push_back(node);
    }
    return c;
}

TrainedHaarCascade readOldLayout(const XmlElement &cascade)
{
    TrainedHaarCascade t;
    t.windowSize = sizeFromPair(required(cascade, u"size"));
    const XmlElement &stages = required(cascade, u"stages");
    for (const XmlElement &s : stages.children) {
        TrainedHaarCascade::Stage stage;
        for (const XmlElement &tree : required(s, u"trees").children)
            stage.classifiers.push_back(readOldClassifier(tree));
        stage.threshold = float(number(required(s, u"stage_threshold")));
        // Files without links describe a plain chain of stages.
        const XmlElement *parent = s.child(u"parent");
        // The size is this stage's own index until it is added, so the default parent is the stage
        // before: -1 for the first, 1 for the third.
        stage.parent = parent ? integer(*parent) : int(t.stages.size()) - 1;
        const XmlElement *next = s.child(u"next");
        stage.next = next ? integer(*next) : -1;
        t.stages.push_back(std::move(stage));
    }
    return t;
}

// Newer layout: "left right featureIndex threshold" per node, leaves in their own list.
HaarClassifier readNewClassifier(const XmlElement &weak, const std::vector<HaarFeature> &features)
{
    const std::vector<double> v = numbers(required(weak, u"internalNodes"));
    // One group of four makes a stump: "0 -1 5 0.02" takes leaf 0 on the left, leaf 1 on the
    // right, feature 5 and threshold 0.02.
    if (v.empty() || v.size() % 4 != 0)
        fail(QStringLiteral("<internalNodes> should hold four numbers per node"));
    HaarClassifier c;
    for (size_t i = 0; i < v.size(); i += 4) {
        HaarNode node;
        node.left = integer(v[i], QStringLiteral("a node link"));
        node.right = integer(v[i + 1], QStringLiteral("a node link"));
        const int featureIndex = integer(v[i + 2], QStringLiteral("a feature index"));
        // Checked here because the node receives a copy of the feature and the index is then gone,
        // so prepare could not catch it.
        if (featureIndex < 0 || size_t(featureIndex) >= features.size())
            fail(QStringLiteral("a feature index is out of range"));
        node.feature = features[size_t(featureIndex)];
        node.threshold = float(v[i + 3]);
        c.nodes.push_back(node);
    }
    // The number of leaves is not compared with the nodes here; prepare does that.
    for (double leaf : numbers(required(weak, u"leafValues")))
        c.leaves.push_back(float(leaf));
    return c;
}

TrainedHaarCascade readNewLayout(const XmlElement &cascade)
{
    // An absent element is accepted; only a different value is refused.
    if (const XmlElement *type = cascade.child(u"stageType"); type && type->text.trimmed() != u"BOOST")
        fail(QStringLiteral("only BOOST stages are supported"));
    if (const XmlElement *type = cascade.child(u"featureType"); type && type->text.trimmed() != u"HAAR")
        fail(QStringLiteral("only HAAR features are supported"));
    TrainedHaarCascade t;
    t.windowSize = QSize(integer(required(cascade, u"width")), integer(required(cascade, u"height")));
    // Collected before the stages, because classifiers refer to features by their position in this
    // list.
    std::vector<HaarFeature> features;
    for (const XmlElement &f : required(cascade, u"features").children)
        features.push_back(readFeatureRects(required(f, u"rects"), f.child(u"tilted")));
    const XmlElement &stages = required(cascade, u"stages");
    for (const XmlElement &s : stages.children) {
        TrainedHaarCascade::Stage stage;
        stage.threshold = float(number(required(s, u"stageThreshold")));
        // This layout gives no stage links, so each stage follows the one before, and next stays
        // -1, which keeps the cascade from counting as a tree.
        stage.parent = int(t.stages.size()) - 1;
        for (const XmlElement &weak : required(s, u"weakClassifiers").children)
            stage.classifiers.push_back(readNewClassifier(weak, features));
        t.stages.push_back(std::move(stage));
    }
    // An optional cross-check that catches a file with stages missing or added.
    if (const XmlElement *count = cascade.child(u"stageNum"); count && integer(*count) != int(t.stages.size()))
        fail(QStringLiteral("<stageNum> does not match the stages in the file"));
    return t;
}

} // namespace

// *trained is assigned only once a layout has been read completely, so a failure leaves it as it
// was. error may be null.
bool HaarCascadeLoader::readTrained(const QByteArray &xml, TrainedHaarCascade *trained, QString *error)
{
    try {
        const XmlElement cascade = readCascadeElement(xml);
        if (cascade.typeId == u"opencv-haar-classifier")
            *trained = readOldLayout(cascade);
        else if (cascade.typeId == u"opencv-cascade-classifier")
            *trained = readNewLayout(cascade);
        else
            fail(QStringLiteral("not a Haar cascade (type \"%1\")").arg(cascade.typeId));
        return true;
    } catch (const LoadError &e) {
        if (error)
            *error = e.reason;
        return false;
    }
}

std::shared_ptr<const HaarCascade> HaarCascadeLoader::loadFromData(const QByteArray &xml, QString *error)
{
    TrainedHaarCascade trained;
    if (!readTrained(xml, &trained, error))
        return nullptr;
    // Filled while still mutable, then returned as pointer to const, so scans can share it without
    // changing it.
    auto cascade = std::make_shared<HaarCascade>();
    if (!HaarCascade::prepare(trained, cascade.get(), error))
        return nullptr;
    return cascade;
}

std::shared_ptr<const HaarCascade> HaarCascadeLoader::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return nullptr;
    }
    // Tested before readAll, so an oversized file is never pulled into memory.
    if (file.size() > MaxFileSize) {
        if (error)
            *error = QStringLiteral("%1 is too large for a cascade").arg(path);
        return nullptr;
    }
    // The reason goes into a local string first, so that the path can be put in front of it.
    QString why;
    auto cascade = loadFromData(file.readAll(), &why);
    if (!cascade && error)
        *error = QStringLiteral("%1: %2").arg(path, why);
    return cascade;
}
