#include "kept-expansions.h"

namespace {

// A bound on the memory that kept results take; beyond it nothing more is
// kept (what is kept stays useful).
const qint64 maxKeptBytes = 32 * 1024 * 1024;

} // namespace

void KeptExpansions::clear()
{
    m_uses.clear();
    m_conditions.clear();
    m_names.clear();
    m_bytes = 0;
    m_serials.clear();
    m_recordFrom = 0;
    m_lookups.clear();
    m_ended.clear();
}

int KeptExpansions::beginRecording()
{
    const int mark = int(m_recordFrom);
    m_recordFrom = m_lookups.size();
    m_serials.push_back(++m_recordingSerial);
    return mark;
}

void KeptExpansions::endRecording(int mark)
{
    m_ended.assign(m_lookups.begin() + std::ptrdiff_t(m_recordFrom), m_lookups.end());
    m_recordFrom = size_t(mark);
    m_serials.pop_back();
    if (m_serials.empty())
        m_lookups.clear();
}

void KeptExpansions::noteLookup(std::string_view name)
{
    auto it = m_names.find(name);
    if (it == m_names.end()) {
        auto change = std::make_unique<NameChange>();
        change->name.assign(name.data(), name.size());
        const std::string_view key(change->name);
        it = m_names.emplace(key, std::move(change)).first;
    }
    addLookup(it->second.get());
}

// Once per recording: a name that an inner recording held may come again
// in the outer one, which only costs a second look when checked.
void KeptExpansions::addLookup(NameChange *change)
{
    const quint64 serial = m_serials.back();
    if (change->recorded == serial)
        return;
    change->recorded = serial;
    m_lookups.push_back(change);
}

void KeptExpansions::noteChange(std::string_view name)
{
    // A name that nothing kept looked up has no record.
    const auto it = m_names.find(name);
    if (it != m_names.end())
        it->second->changed = ++m_clock;
}

template <class Value>
bool KeptExpansions::current(const Kept<Value> &kept) const
{
    for (const NameChange *change : kept.lookups) {
        if (change->changed > kept.kept)
            return false;
    }
    return true;
}

template <class Value>
bool KeptExpansions::admit(Kept<Value> &kept, size_t keySize, qint64 valueSize)
{
    kept.lookups = m_ended;
    kept.kept = m_clock;
    kept.size = qint64(keySize) + valueSize + qint64(kept.lookups.size() * sizeof(void *)) + 96;
    if (m_bytes + kept.size > maxKeptBytes)
        return false;
    m_bytes += kept.size;
    return true;
}

// A current result drops out of date ones on the way.
template <class Value>
const Value *KeptExpansions::find(KeptMap<Value> &map, const std::string &key)
{
    const auto it = map.find(key);
    if (it == map.end())
        return nullptr;
    if (!current(it->second)) {
        m_bytes -= it->second.size;
        map.erase(it);
        return nullptr;
    }
    if (recording()) {
        for (NameChange *change : it->second.lookups)
            addLookup(change);
    }
    return &it->second.value;
}

const KeptExpansions::Use *KeptExpansions::findUse(const std::string &key)
{
    return find(m_uses, key);
}

void KeptExpansions::keepUse(std::string key, const Use &use)
{
    Kept<Use> kept;
    kept.value = use;
    if (admit(kept, key.size(), use.bytes.size()))
        m_uses.emplace(std::move(key), std::move(kept));
}

const KeptExpansions::Condition *KeptExpansions::findCondition(std::string_view contents)
{
    return find(m_conditions, std::string(contents));
}

void KeptExpansions::keepCondition(std::string_view contents, const Condition &condition)
{
    Kept<Condition> kept;
    kept.value = condition;
    if (admit(kept, contents.size(), 0))
        m_conditions.emplace(std::string(contents), std::move(kept));
}
