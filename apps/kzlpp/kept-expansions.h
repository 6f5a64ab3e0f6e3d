// What the engine keeps of expansions for later ones: the bytes of a macro
// use outside any other expansion, and the value of a condition. Each result
// depends on the definitions of the names it looked up, macros or not, so it
// stands for a later one only while none of those names was defined or
// undefined since. The engine keeps nothing that depended on where it stood
// (__FILE__, __LINE__), that reported anything, or that ran under the trace.
#pragma once

#include "name-hash.h"

#include <QByteArray>
#include <QtGlobal>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class KeptExpansions
{
public:
    struct Use
    {
        QByteArray bytes;
        unsigned lastToken = 0;  // the engine's last token after the expansion
        qint64 work = 0;         // what the expansion charged to its budget
    };
    struct Condition
    {
        bool value = false;
        qint64 work = 0;
    };

    KeptExpansions() = default;
    KeptExpansions(const KeptExpansions &) = delete;
    KeptExpansions &operator=(const KeptExpansions &) = delete;

    // Forgets everything: kept results, names and recordings.
    void clear();

    // Recording of the names that an expansion looks up. Recordings nest:
    // what an inner one records also counts for the outer ones.
    int beginRecording();
    void endRecording(int mark);
    bool recording() const { return !m_serials.empty(); }
    void noteLookup(std::string_view name);
    // A definition of the name was added, replaced or removed.
    void noteChange(std::string_view name);

    // A recording that ends however its scope is left.
    class Recording
    {
    public:
        explicit Recording(KeptExpansions &kept) : m_kept(kept) {}
        ~Recording() { end(); }
        Recording(const Recording &) = delete;
        Recording &operator=(const Recording &) = delete;
        void begin()
        {
            m_mark = m_kept.beginRecording();
            m_open = true;
        }
        void end()
        {
            if (m_open)
                m_kept.endRecording(m_mark);
            m_open = false;
        }

    private:
        KeptExpansions &m_kept;
        int m_mark = 0;
        bool m_open = false;
    };

    // A kept result that is still current, or null; a current one adds its
    // names to the open recordings. keepUse and keepCondition keep what the
    // innermost recording, ended by the caller just before, looked up.
    const Use *findUse(const std::string &key);
    void keepUse(std::string key, const Use &use);
    const Condition *findCondition(std::string_view contents);
    void keepCondition(std::string_view contents, const Condition &condition);

private:
    struct NameChange
    {
        std::string name;
        quint64 changed = 0;   // m_clock when last (un)defined
        quint64 recorded = 0;  // the recording that holds it last (m_recordingSerial)
    };
    template <class Value>
    struct Kept
    {
        Value value;
        std::vector<NameChange *> lookups;
        quint64 kept = 0;  // m_clock when kept
        qint64 size = 0;   // what it counts against the bound
    };

    template <class Value>
    using KeptMap = std::unordered_map<std::string, Kept<Value>, NameHash>;

    void addLookup(NameChange *change);
    template <class Value>
    bool current(const Kept<Value> &kept) const;
    template <class Value>
    const Value *find(KeptMap<Value> &map, const std::string &key);
    template <class Value>
    bool admit(Kept<Value> &kept, size_t keySize, qint64 valueSize);

    std::unordered_map<std::string_view, std::unique_ptr<NameChange>, NameHash> m_names;
    quint64 m_clock = 0;
    KeptMap<Use> m_uses;
    KeptMap<Condition> m_conditions;
    qint64 m_bytes = 0;
    quint64 m_recordingSerial = 0;      // numbers each recording begun
    std::vector<quint64> m_serials;     // the serials of the open recordings
    size_t m_recordFrom = 0;            // where the innermost recording starts
    std::vector<NameChange *> m_lookups;
    std::vector<NameChange *> m_ended;  // what the last ended recording looked up
};
