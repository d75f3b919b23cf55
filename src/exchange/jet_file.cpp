#include "exchange/jet_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// glib first: libmdb's header uses its types without including it in every version.
#include <glib.h>
#include <mdbtools.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <mutex>

namespace {

// Long memo fields are cut at the bind size; the default is far below what a name list holds.
constexpr size_t kBindSize = 1 << 20;
// libmdb writes its complaints about damaged files to stderr and keeps global state; one read
// at a time, with stderr sent elsewhere while it runs.
std::mutex g_libmdbMutex;

class QuietStderr
{
public:
    QuietStderr()
    {
        fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (m_saved >= 0 && null >= 0)
            dup2(null, STDERR_FILENO);
        if (null >= 0)
            close(null);
    }
    ~QuietStderr()
    {
        fflush(stderr);
        if (m_saved >= 0) {
            dup2(m_saved, STDERR_FILENO);
            close(m_saved);
        }
    }
    QuietStderr(const QuietStderr &) = delete;
    QuietStderr &operator=(const QuietStderr &) = delete;

private:
    int m_saved = -1;
};

struct HandleCloser
{
    void operator()(MdbHandle *mdb) const { mdb_close(mdb); }
};
struct TableFreer
{
    void operator()(MdbTableDef *table) const { mdb_free_tabledef(table); }
};

// Whether the row just fetched holds NULL in each column: the bound text is empty for both.
std::vector<bool> nullMask(MdbHandle *mdb, MdbTableDef *table)
{
    std::vector<bool> nulls(table->num_cols, false);
    if (table->cur_row == 0 || mdb_read_pg(mdb, table->cur_phys_pg) <= 0)
        return nulls;
    int start = 0;
    size_t length = 0;
    // libmdb trusts the row's place on the page; a damaged file could send it past the page.
    if (mdb_find_row(mdb, int(table->cur_row) - 1, &start, &length) != 0 || start < 0 || length == 0
        || size_t(start) + length > size_t(mdb->fmt->pg_size))
        return nulls;
    std::vector<MdbField> fields(table->num_cols + 1);
    const int count = mdb_crack_row(table, start, length, fields.data());
    for (int i = 0; i < count && i < int(fields.size()); ++i) {
        const int column = fields[size_t(i)].colnum;
        if (column >= 0 && size_t(column) < nulls.size())
            nulls[size_t(column)] = fields[size_t(i)].is_null != 0;
    }
    return nulls;
}

} // namespace

bool isJetSignature(const QByteArray &head)
{
    return head.size() >= 19 && head.mid(4, 15) == QByteArrayView("Standard Jet DB");
}

bool readJetTable(const QString &path, const QString &table, JetTable &out, QString *error)
{
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    // libmdb looks for relative names along $MDBPATH: always hand it the whole path.
    const QFileInfo info(path);
    const QString absolute = info.absoluteFilePath();
    QFile file(absolute);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("无法读取文件 (%1)").arg(file.errorString()));
    const QByteArray head = file.read(32);
    file.close();
    if (!isJetSignature(head))
        return fail(QStringLiteral("不是 Jet 数据库"));
    // Pages are 4096 bytes (Jet 4) or 2048 (Jet 3): a file cut short is refused before libmdb,
    // which trusts page numbers it finds, reads past it.
    // Byte 20 holds the version; a file that ends before it is cut short whatever its page size.
    const qint64 pageSize = head.size() > 20 && head.at(20) == 0 ? 2048 : 4096;
    if (info.size() < 2 * pageSize || info.size() % pageSize != 0)
        return fail(QStringLiteral("Jet 数据库文件不完整（已被截断）"));

    std::lock_guard lock(g_libmdbMutex);
    QuietStderr quiet;
    std::unique_ptr<MdbHandle, HandleCloser> mdb(mdb_open(QFile::encodeName(absolute).constData(), MDB_NOFLAGS));
    if (!mdb)
        return fail(QStringLiteral("libmdb 无法打开此 Jet 数据库"));
    mdb_set_bind_size(mdb.get(), kBindSize);
    // libmdb reads Jet 4 text as UCS-2, which turns a character outside the BMP into "??". The
    // file holds UTF-16: read it so.
    if (mdb->f->jet_version != MDB_VER_JET3) {
        const iconv_t utf16 = iconv_open("UTF-8", "UTF-16LE");
        if (utf16 != iconv_t(-1)) {
            if (mdb->iconv_in != iconv_t(-1))
                iconv_close(mdb->iconv_in);
            mdb->iconv_in = utf16;
        }
    }
    if (!mdb_read_catalog(mdb.get(), MDB_TABLE))
        return fail(QStringLiteral("Jet 数据库的目录无法读取（文件已损坏）"));
    QByteArray name = table.toUtf8();
    std::unique_ptr<MdbTableDef, TableFreer> def(mdb_read_table_by_name(mdb.get(), name.data(), MDB_TABLE));
    if (!def)
        return fail(QStringLiteral("没有数据表 ") + table);
    if (!mdb_read_columns(def.get()) || def->num_cols == 0)
        return fail(QStringLiteral("数据表 %1 的列无法读取").arg(table));

    const unsigned columns = def->num_cols;
    std::vector<std::unique_ptr<char[]>> buffers(columns);
    std::vector<int> lengths(columns, 0);
    out = JetTable();
    for (unsigned i = 0; i < columns; ++i) {
        auto *column = static_cast<MdbColumn *>(g_ptr_array_index(def->columns, i));
        out.columns << QString::fromUtf8(column->name);
        buffers[i] = std::make_unique<char[]>(kBindSize + 1);
        mdb_bind_column(def.get(), int(i) + 1, buffers[i].get(), &lengths[i]);
    }
    mdb_rewind_table(def.get());
    while (mdb_fetch_row(def.get())) {
        const std::vector<bool> nulls = nullMask(mdb.get(), def.get());
        auto &row = out.rows.emplace_back(columns);
        for (unsigned i = 0; i < columns; ++i) {
            if (!nulls[i])
                row[i] = QString::fromUtf8(buffers[i].get(), qMax(0, qMin(lengths[i], int(kBindSize))));
        }
    }
    return true;
}
