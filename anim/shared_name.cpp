// The table of shared names: counted texts in a node-based map (an entry never moves while held).
#include "anim/shared_name.h"

#include <mutex>
#include <unordered_map>

namespace
{
struct NAME_TABLE
{
    std::mutex lock;
    std::unordered_map<std::string, size_t> holders; // text -> holder count (at least 1)
};

// Made on first use and never destroyed, so names held by static objects stay valid to the end.
NAME_TABLE& Table()
{
    static NAME_TABLE* table = new NAME_TABLE;
    return *table;
}

const std::string* Acquire(const std::string& text)
{
    NAME_TABLE& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.holders.try_emplace(text, 0).first;
    ++it->second;
    return &it->first;
}

void AddHolder(const std::string* text)
{
    NAME_TABLE& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    ++t.holders.find(*text)->second;
}

void Release(const std::string* text)
{
    NAME_TABLE& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    const auto it = t.holders.find(*text);
    if (--it->second == 0)
        t.holders.erase(it);
}
} // namespace

CSharedName::CSharedName(const std::string& aText) : text(Acquire(aText)) {}

CSharedName::CSharedName(const CSharedName& other) : text(other.text)
{
    AddHolder(text);
}

CSharedName& CSharedName::operator=(const CSharedName& other)
{
    if (text != other.text)
    {
        AddHolder(other.text);
        Release(text);
        text = other.text;
    }
    return *this;
}

CSharedName::~CSharedName()
{
    Release(text);
}
