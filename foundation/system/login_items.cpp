/*
 * Keeps programs in an autostart folder, one .desktop file for each. open() creates the folder,
 * which has to exist before insertLast() can write into it. items() reads the folder again on each
 * call and hands out the file name as the item's id, and that id is what remove() deletes by.
 * quotedExec() and programOfExec() are counterparts: what the first writes into an Exec= line, the
 * second turns back into the plain path.
 */
#include "foundation/system/login_items.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

namespace skl::foundation {

namespace {

// The program of an Exec= line: its first word, with the quoting of the
// desktop-entry format undone.
QString programOfExec(const QString& exec) {
    // Example: "/opt/my app/run" --tray, with the quotes as shown, gives /opt/my app/run. The
    // quoted space is kept, and the first space outside quotes ends the word.
    QString program;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (c == u'"') {
            quoted = !quoted;
        } else if (c == u'\\' && quoted && i + 1 < exec.size()) {
            // Inside quotes a backslash is dropped and the character after it is taken literally,
            // so an escaped quote doesn't close the quoting.
            program += exec[++i];
        } else if (c.isSpace() && !quoted) {
            if (!program.isEmpty()) break;
        } else {
            program += c;
        }
    }
    return program;
}

QString quotedExec(const QString& location) {
    QString escaped;
    for (const QChar c : location) {
        // These four characters keep a special meaning inside a quoted Exec argument, so each gets
        // a backslash. a$b becomes "a\$b".
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') escaped += u'\\';
        escaped += c;
    }
    return u'"' + escaped + u'"';
}

}  // namespace

XdgAutostartLoginItems::XdgAutostartLoginItems(QString folder, QString entryName)
    : m_folder(std::move(folder)), m_entryName(std::move(entryName)) {
    if (m_folder.isEmpty()) {
        m_folder =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
    }
}

bool XdgAutostartLoginItems::open() {
    return !m_folder.isEmpty() && QDir().mkpath(m_folder);
}

QList<LoginItems::Item> XdgAutostartLoginItems::items() const {
    QList<Item> found;
    const QDir dir(m_folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
        QTextStream in(&file);
        QString location;
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            if (line.startsWith(QLatin1String("Exec="))) {
                location = programOfExec(line.mid(5));
                // Only the first Exec= line counts. Later ones can belong to additional action
                // groups of the same entry.
                break;
            }
        }
        if (!location.isEmpty()) found << Item{name, location};
    }
    return found;
}

bool XdgAutostartLoginItems::insertLast(const QString& location) {
    const QDir dir(m_folder);
    QString name = m_entryName + QStringLiteral(".desktop");
    // Existing entries are not overwritten: with skylatch.desktop present the next name tried is
    // skylatch-2.desktop, then skylatch-3.desktop.
    for (int n = 2; dir.exists(name); ++n) name = QStringLiteral("%1-%2.desktop").arg(m_entryName).arg(n);
    // The text reaches its final name only at commit(), so a failed write leaves no half-written
    // entry.
    QSaveFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
    // TryExec: once the program is gone (the package removed), the desktop
    // passes over the entry instead of failing to start it at every login.
    QString tryExec = location;
    tryExec.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // arg() with three strings fills the places in one pass, so a path that itself contains %3 is
    // copied unchanged.
    const QString entry = QStringLiteral(
                              "[Desktop Entry]\nType=Application\nName=%1\nTryExec=%2\nExec=%3\n"
                              "X-GNOME-Autostart-enabled=true\n")
                              .arg(m_entryName, tryExec, quotedExec(location));
    file.write(entry.toUtf8());
    return file.commit();
}

bool XdgAutostartLoginItems::remove(const Item& item) {
    // A slash would let the id name a file outside the folder.
    if (item.id.isEmpty() || item.id.contains(u'/')) return false;
    return QFile::remove(QDir(m_folder).filePath(item.id));
}

}  // namespace skl::foundation
