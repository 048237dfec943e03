#pragma once

#include "Slideshow.h"

#include <memory>
#include <vector>

// The saved settings records a player chooses from by index: the library's list in the program, the
// job's one record in the movie renderer.
class SlideshowRecords
{
public:
    virtual ~SlideshowRecords() = default;
    virtual int count() const = 0;
    // Null outside 0 ... count - 1.
    virtual std::shared_ptr<Slideshow> slideshowForIndex(int index) const = 0;

    // The settings a show or a movie plays with: the record at the index, else the first, else the default
    // settings (a new library keeps no record).
    static std::shared_ptr<Slideshow> playable(const SlideshowRecords *records, int index)
    {
        std::shared_ptr<Slideshow> record;
        if (records) {
            record = records->slideshowForIndex(index);
            if (!record)
                record = records->slideshowForIndex(0);
        }
        if (!record) {
            static const auto defaults = std::make_shared<Slideshow>();
            record = defaults;
        }
        return record;
    }
};

// A plain list of records.
class SlideshowRecordList : public SlideshowRecords
{
public:
    SlideshowRecordList() = default;
    explicit SlideshowRecordList(std::vector<std::shared_ptr<Slideshow>> records)
        : m_records(std::move(records))
    { }

    int count() const override { return int(m_records.size()); }
    std::shared_ptr<Slideshow> slideshowForIndex(int index) const override
    {
        return index >= 0 && index < count() ? m_records[size_t(index)] : nullptr;
    }
    void append(std::shared_ptr<Slideshow> record) { m_records.push_back(std::move(record)); }

private:
    std::vector<std::shared_ptr<Slideshow>> m_records;
};
