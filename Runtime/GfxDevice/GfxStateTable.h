#pragma once

#include <map>
#include <memory>

// Interns state descriptions: one device record per distinct description, compared field by field, kept
// for the table's life. Record derives from (or is) the Device*State record whose first field
// `sourceState` is the description; a device fills its native values in make.
template<class Description, class Record>
class GfxStateTable
{
public:
    // The record of a description, made by make(record) the first time it is met.
    template<class Make>
    const Record* Intern(const Description& description, Make&& make)
    {
        auto it = m_Records.find(description);
        if (it != m_Records.end())
            return it->second.get();
        std::unique_ptr<Record> record(new Record());
        record->sourceState = description;
        make(*record);
        const Record* result = record.get();
        m_Records.emplace(description, std::move(record));
        return result;
    }
    const Record* Intern(const Description& description)
    {
        return Intern(description, [](Record&) {});
    }
    size_t size() const { return m_Records.size(); }
    void clear() { m_Records.clear(); }

private:
    std::map<Description, std::unique_ptr<Record>> m_Records;
};
