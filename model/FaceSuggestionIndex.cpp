#include "FaceSuggestionIndex.h"

#include <algorithm>
#include <thread>
#include <tuple>

namespace {

// Above this many faces changed at once, building everything anew is quicker than one face at a time.
constexpr size_t MostFacesOneByOne = 256;

bool nearer(const FaceMatcher::Match &a, const FaceMatcher::Match &b)
{
    return a.distance != b.distance ? a.distance < b.distance : a.personId < b.personId;
}

void eraseFrom(std::unordered_map<double, std::vector<double>> &lists, double key, double value)
{
    const auto it = lists.find(key);
    if (it == lists.end())
        return;
    auto &list = it->second;
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
    if (list.empty())
        lists.erase(it);
}

} // namespace

FaceSuggestionIndex::FaceSuggestionIndex(double threshold, double margin)
    : m_threshold(threshold)
    , m_margin(margin)
{ }

// As the matcher measures: the same number bit for bit, or one at least the threshold.
static double distanceWithin(const FaceDescriptor &a, const FaceDescriptor &b, double threshold)
{
    return std::sqrt(faceSquaredDistance(a, b, threshold * threshold * (1 + 1e-6)));
}

void FaceSuggestionIndex::reset(const std::vector<Face> &faces, std::set<std::pair<double, double>> rejected,
                                std::map<double, double> born)
{
    m_named.clear();
    m_namedOfPerson.clear();
    m_namedInPhoto.clear();
    m_unnamed.clear();
    m_unnamedInPhoto.clear();
    m_suggestions.clear();
    m_touchedPhotos.clear();
    m_rejected = std::move(rejected);
    m_born = std::move(born);

    std::vector<FaceMatcher::Face> named;
    for (const Face &face : faces) {
        if (!face.personId)
            continue;
        named.push_back({face.faceId, *face.personId, face.descriptor});
        m_named[face.faceId] = {*face.personId, face.photoId, face.descriptor};
        m_namedOfPerson[*face.personId].push_back(face.faceId);
        m_namedInPhoto[face.photoId].push_back(face.faceId);
    }
    for (auto &[person, list] : m_namedOfPerson)
        std::sort(list.begin(), list.end());
    const FaceMatcher matcher(std::move(named), m_threshold);
    std::vector<const Face *> unnamed;
    for (const Face &face : faces)
        if (!face.personId)
            unnamed.push_back(&face);
    // The unnamed faces' people, measured on a few threads at once: each face on its own.
    std::vector<std::vector<FaceMatcher::Match>> near(unnamed.size());
    const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
    const size_t share = (unnamed.size() + threads - 1) / threads;
    std::vector<std::thread> running;
    for (size_t t = 0; t < threads && t * share < unnamed.size(); ++t)
        running.emplace_back([&, t] {
            for (size_t i = t * share; i < std::min(unnamed.size(), (t + 1) * share); ++i)
                near[i] = matcher.nearestPeople(unnamed[i]->descriptor);
        });
    for (std::thread &thread : running)
        thread.join();
    for (size_t i = 0; i < unnamed.size(); ++i) {
        const Face &face = *unnamed[i];
        m_unnamed[face.faceId] = {face.photoId, face.taken, face.descriptor, std::move(near[i])};
        m_unnamedInPhoto[face.photoId].push_back(face.faceId);
        m_touchedPhotos.insert(face.photoId);
    }
    settle();
    ++m_generation;
}

void FaceSuggestionIndex::update(const Face &face)
{
    if (m_named.count(face.faceId))
        eraseNamed(face.faceId);
    if (m_unnamed.count(face.faceId))
        eraseUnnamed(face.faceId);
    if (face.personId)
        insertNamed(face.faceId, {*face.personId, face.photoId, face.descriptor});
    else
        insertUnnamed(face.faceId, {face.photoId, face.taken, face.descriptor, {}});
    settle();
}

void FaceSuggestionIndex::update(const std::vector<Face> &faces)
{
    if (faces.size() <= MostFacesOneByOne) {
        for (const Face &face : faces)
            update(face);
        return;
    }
    std::unordered_map<double, const Face *> changed;
    for (const Face &face : faces)
        changed[face.faceId] = &face;
    std::vector<Face> all;
    all.reserve(m_named.size() + m_unnamed.size() + faces.size());
    for (const auto &[id, named] : m_named)
        if (!changed.count(id))
            all.push_back({id, named.photoId, NAN, named.personId, named.descriptor});
    for (const auto &[id, unnamed] : m_unnamed)
        if (!changed.count(id))
            all.push_back({id, unnamed.photoId, unnamed.taken, std::nullopt, unnamed.descriptor});
    all.insert(all.end(), faces.begin(), faces.end());
    reset(all, std::move(m_rejected), std::move(m_born));
}

void FaceSuggestionIndex::remove(double faceId)
{
    if (m_named.count(faceId))
        eraseNamed(faceId);
    if (m_unnamed.count(faceId))
        eraseUnnamed(faceId);
    settle();
}

void FaceSuggestionIndex::setRejected(double faceId, double personId, bool rejected)
{
    const bool changed = rejected ? m_rejected.insert({faceId, personId}).second : m_rejected.erase({faceId, personId});
    if (!changed)
        return;
    if (const auto it = m_unnamed.find(faceId); it != m_unnamed.end()) {
        m_touchedPhotos.insert(it->second.photoId);
        settle();
    }
}

void FaceSuggestionIndex::setBorn(double personId, double born)
{
    const auto it = m_born.find(personId);
    const bool had = it != m_born.end();
    if (std::isnan(born) ? !had : had && it->second == born)
        return;
    if (std::isnan(born))
        m_born.erase(it);
    else
        m_born[personId] = born;
    // Only the photos of faces near that person can change.
    for (const auto &[id, unnamed] : m_unnamed)
        if (std::any_of(unnamed.near.begin(), unnamed.near.end(),
                        [&](const FaceMatcher::Match &m) { return m.personId == personId; }))
            m_touchedPhotos.insert(unnamed.photoId);
    settle();
}

bool FaceSuggestionIndex::holds(const Face &face) const
{
    if (face.personId) {
        const auto it = m_named.find(face.faceId);
        return it != m_named.end() && it->second.personId == *face.personId && it->second.photoId == face.photoId
            && it->second.descriptor == face.descriptor;
    }
    const auto it = m_unnamed.find(face.faceId);
    return it != m_unnamed.end() && it->second.photoId == face.photoId
        && (it->second.taken == face.taken || (std::isnan(it->second.taken) && std::isnan(face.taken)))
        && it->second.descriptor == face.descriptor;
}

std::vector<double> FaceSuggestionIndex::faceIds() const
{
    std::vector<double> ids;
    ids.reserve(m_named.size() + m_unnamed.size());
    for (const auto &[id, named] : m_named)
        ids.push_back(id);
    for (const auto &[id, unnamed] : m_unnamed)
        ids.push_back(id);
    return ids;
}

const FaceSuggestions::Suggestion *FaceSuggestionIndex::suggestionFor(double faceId) const
{
    const auto it = m_suggestions.find(faceId);
    return it == m_suggestions.end() ? nullptr : &it->second;
}

std::vector<FaceSuggestions::Suggestion> FaceSuggestionIndex::suggestions() const
{
    std::vector<FaceSuggestions::Suggestion> all;
    all.reserve(m_suggestions.size());
    for (const auto &[id, suggestion] : m_suggestions)
        all.push_back(suggestion);
    std::sort(all.begin(), all.end(), [](const auto &a, const auto &b) {
        return std::tie(a.people.front().distance, a.faceId) < std::tie(b.people.front().distance, b.faceId);
    });
    return all;
}

void FaceSuggestionIndex::insertNamed(double faceId, const Named &named)
{
    m_named[faceId] = named;
    auto &ofPerson = m_namedOfPerson[named.personId];
    ofPerson.insert(std::lower_bound(ofPerson.begin(), ofPerson.end(), faceId), faceId);
    m_namedInPhoto[named.photoId].push_back(faceId);
    m_touchedPhotos.insert(named.photoId);
    for (auto &[id, unnamed] : m_unnamed) {
        const double distance = distanceWithin(unnamed.descriptor, named.descriptor, m_threshold);
        if (!(distance < m_threshold))
            continue;
        auto &near = unnamed.near;
        const auto it = std::find_if(near.begin(), near.end(),
                                     [&](const FaceMatcher::Match &m) { return m.personId == named.personId; });
        if (it != near.end()) {
            if (distance > it->distance || (distance == it->distance && faceId > it->faceId))
                continue;
            near.erase(it);
        }
        putNear(near, {named.personId, distance, faceId});
        m_touchedPhotos.insert(unnamed.photoId);
    }
}

void FaceSuggestionIndex::eraseNamed(double faceId)
{
    const auto found = m_named.find(faceId);
    const Named named = found->second;
    m_named.erase(found);
    eraseFrom(m_namedOfPerson, named.personId, faceId);
    eraseFrom(m_namedInPhoto, named.photoId, faceId);
    m_touchedPhotos.insert(named.photoId);
    for (auto &[id, unnamed] : m_unnamed) {
        auto &near = unnamed.near;
        const auto it = std::find_if(near.begin(), near.end(), [&](const FaceMatcher::Match &m) {
            return m.personId == named.personId && m.faceId == faceId;
        });
        if (it == near.end())
            continue;
        near.erase(it);
        if (const auto next = nearestOf(named.personId, unnamed.descriptor))
            putNear(near, *next);
        m_touchedPhotos.insert(unnamed.photoId);
    }
}

void FaceSuggestionIndex::insertUnnamed(double faceId, Unnamed unnamed)
{
    unnamed.near.clear();
    for (const auto &[person, faces] : m_namedOfPerson)
        if (const auto match = nearestOf(person, unnamed.descriptor))
            putNear(unnamed.near, *match);
    m_unnamedInPhoto[unnamed.photoId].push_back(faceId);
    m_touchedPhotos.insert(unnamed.photoId);
    m_unnamed[faceId] = std::move(unnamed);
}

void FaceSuggestionIndex::eraseUnnamed(double faceId)
{
    const auto found = m_unnamed.find(faceId);
    const double photoId = found->second.photoId;
    m_unnamed.erase(found);
    eraseFrom(m_unnamedInPhoto, photoId, faceId);
    if (m_suggestions.erase(faceId))
        ++m_generation;
    m_touchedPhotos.insert(photoId);
}

std::optional<FaceMatcher::Match> FaceSuggestionIndex::nearestOf(double personId, const FaceDescriptor &descriptor) const
{
    const auto faces = m_namedOfPerson.find(personId);
    if (faces == m_namedOfPerson.end())
        return std::nullopt;
    FaceMatcher::Match best {personId, INFINITY, 0};
    for (double faceId : faces->second) { // ascending: of equal distances the smaller face stays
        const double distance = distanceWithin(descriptor, m_named.at(faceId).descriptor, m_threshold);
        if (distance < best.distance)
            best = {personId, distance, faceId};
    }
    if (!(best.distance < m_threshold))
        return std::nullopt;
    return best;
}

void FaceSuggestionIndex::putNear(std::vector<FaceMatcher::Match> &near, const FaceMatcher::Match &match)
{
    near.insert(std::upper_bound(near.begin(), near.end(), match, nearer), match);
}

void FaceSuggestionIndex::settle()
{
    if (m_touchedPhotos.empty())
        return;
    FaceSuggestions::Input input;
    input.margin = m_margin;
    input.born = m_born;
    std::vector<const Unnamed *> entries;
    for (double photoId : m_touchedPhotos) {
        if (const auto it = m_unnamedInPhoto.find(photoId); it != m_unnamedInPhoto.end())
            for (double faceId : it->second) {
                const Unnamed &unnamed = m_unnamed.at(faceId);
                input.unnamed.push_back({faceId, photoId, unnamed.taken, unnamed.descriptor});
                entries.push_back(&unnamed);
                m_suggestions.erase(faceId);
                for (auto r = m_rejected.lower_bound({faceId, -INFINITY});
                     r != m_rejected.end() && r->first == faceId; ++r)
                    input.rejected.insert(*r);
            }
        if (const auto it = m_namedInPhoto.find(photoId); it != m_namedInPhoto.end())
            for (double faceId : it->second)
                input.named.push_back({faceId, photoId, m_named.at(faceId).personId});
    }
    m_touchedPhotos.clear();
    for (FaceSuggestions::Suggestion &suggestion :
         FaceSuggestions::suggest([&](size_t index) { return entries[index]->near; }, input))
        m_suggestions[suggestion.faceId] = std::move(suggestion);
    ++m_generation;
}
