#pragma once

#include <QList>
#include <QString>

#include <memory>

namespace skl::foundation {

// The user's login items: programs started when the user logs in. On Linux
// these are XDG autostart entries (<XDG config>/autostart/*.desktop).
class LoginItems {
public:
    struct Item {
        QString id;        // the entry that holds it (a file name for XDG autostart)
        QString location;  // the program it refers to
    };
    virtual ~LoginItems() = default;
    // False when the list cannot be opened; nothing is changed then.
    virtual bool open() = 0;
    virtual QList<Item> items() const = 0;
    virtual bool insertLast(const QString& location) = 0;
    virtual bool remove(const Item& item) = 0;
};

// XDG autostart entries in a folder (by default <XDG config>/autostart).
class XdgAutostartLoginItems : public LoginItems {
public:
    explicit XdgAutostartLoginItems(QString folder = QString(), QString entryName = QStringLiteral("skylatch"));
    bool open() override;
    QList<Item> items() const override;
    bool insertLast(const QString& location) override;
    bool remove(const Item& item) override;
    QString folder() const { return m_folder; }

private:
    QString m_folder;
    QString m_entryName;
};

}  // namespace skl::foundation
