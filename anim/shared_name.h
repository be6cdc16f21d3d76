// CSharedName: a read-only name held once per distinct text. Controllers and bones of many
// characters carry the same names ("walk.xqa_bone3_RotCnt" in every character that plays walk.xqa),
// so each object keeps one pointer into a process-wide table of counted texts instead of a string of
// its own; a text leaves the table with its last holder. Construction, copy and destruction lock the
// table and may run on any thread; reading the text takes no lock.
#pragma once

#include <string>

class CSharedName
{
public:
    CSharedName() : CSharedName(std::string()) {}
    explicit CSharedName(const std::string& text);
    CSharedName(const CSharedName& other);
    CSharedName& operator=(const CSharedName& other);
    ~CSharedName();

    // Valid while this object holds it.
    const std::string& Get() const { return *text; }

private:
    const std::string* text; // not owned: the table's entry, counted for this holder
};
