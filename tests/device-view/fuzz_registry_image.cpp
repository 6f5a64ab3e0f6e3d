// Fuzz target: a configuration file's bytes through the file checks, then
// the registry bytes (or, when the checks fail, the input itself, as an
// image straight from a device) through the store and the registry model:
// every cell in every role, the dump, and every edit value written back,
// which must change nothing. Then texts from the input go into every value.
#include "config_file.h"
#include "fuzz_app.h"
#include "fws_state.h"
#include "registry_model.h"
#include "tagmap.h"

#include <QGuiApplication>

#include <cstdlib>
#include <cstring>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

const int Roles[] = { Qt::DisplayRole, Qt::DecorationRole, Qt::EditRole, Qt::ToolTipRole,
                      Qt::SizeHintRole, RegistryModel::TypeRole, RegistryModel::KeyRole };

TagMap *builtInMap()
{
    static TagMap map;
    static bool loaded = false;
    if (!loaded) {
        map.mergeDirectory(QStringLiteral(":/maps"));
        loaded = true;
    }
    return &map;
}

// Visits every row below `parent`; collects the value cells.
void walk(RegistryModel &model, const QModelIndex &parent, QList<QPersistentModelIndex> &values, int depth)
{
    check(depth <= 600);
    const int rows = model.rowCount(parent);
    check(rows >= 0 && rows <= 512);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QModelIndex index = model.index(row, column, parent);
            check(index.isValid() && index.parent() == parent);
            for (int role : Roles)
                model.data(index, role);
            model.flags(index);
            model.buddy(index);
        }
        const QModelIndex first = model.index(row, 0, parent);
        if (model.data(first, RegistryModel::TypeRole).toUInt() != RegistryModel::Section)
            values << model.index(row, 1, parent);
        else if (model.hasChildren(first))
            walk(model, first, values, depth + 1);
    }
}

QByteArray usedBytes(registry_handle *root)
{
    return QByteArray(static_cast<const char *>(reg_buffer(root)), int(reg_used_size(root)));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzApp::startOffscreen<QGuiApplication>(argc, argv);
    builtInMap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), int(qMin<size_t>(size, 1 << 16)));
    QByteArray registry = input;
    if (ConfigFile::decode(&registry))
        check(registry.size() == input.size() - ConfigFile::Overhead);
    else
        registry = input;

    FWSClientRegistry image;
    image = registry;
    registry_handle *root = reg_open(image.buffer(), FWSClientRegistry::Size);
    check(root != nullptr);
    {
        RegistryModel model;
        model.setTagMap(builtInMap());
        model.setRegistryHandle(root);
        check(model.rowCount() == 1);
        QList<QPersistentModelIndex> values;
        walk(model, QModelIndex(), values, 0);
        check(!model.dump().isEmpty());

        // An unchanged edit changes nothing.
        const bool dirty = model.isDirty();
        const QByteArray before = usedBytes(root);
        for (const QPersistentModelIndex &index : values) {
            const QVariant edit = index.data(Qt::EditRole);
            if (edit.isValid() && index.data(RegistryModel::TypeRole).toUInt() != RegistryModel::Password)
                check(model.setData(index, edit));
        }
        check(usedBytes(root) == before && model.isDirty() == dirty);

        // Texts from the input as typed values, and the edit texts as text.
        const QString typed = QString::fromUtf8(input.left(48));
        for (const QPersistentModelIndex &index : values) {
            if (!index.isValid() || index.data(RegistryModel::TypeRole).toUInt() == RegistryModel::Password)
                continue;
            model.setData(index, index.data(Qt::EditRole).toString());
            model.setData(index, typed);
            check(reg_used_size(root) <= FWSClientRegistry::Size);
        }
        walk(model, QModelIndex(), values, 0);
        model.setRegistryHandle(nullptr);
    }
    reg_close(root);
    return 0;
}
