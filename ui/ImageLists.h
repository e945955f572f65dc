#pragma once

#include <QIcon>
#include <QList>
#include <QString>

// Pictures drawn here for when the platform's icon theme has none.
enum class Glyph {
    Prize, Names, Start, Winners, Export, Restart, FullScreen, Settings, Exit,
    Add, Edit, Delete, Refresh, Up, Down, Clear, Save, Search, Folder, Import, Generate, Ok, Cancel, List
};

// The icon of the platform's theme, else the glyph drawn at the given size.
QIcon ThemeIcon(const QString& themeName, Glyph fallback, int size);
// The glyph drawn at the given size on a transparent ground.
QPixmap DrawGlyph(Glyph glyph, int size);

// A list of same-sized icons, reached by position or by name.
class TImageList {
public:
    explicit TImageList(int size) : m_size(size) {}
    int size() const { return m_size; }
    int count() const { return static_cast<int>(m_icons.size()); }
    int add(const QString& name, const QString& themeName, Glyph fallback);
    QIcon icon(int index) const { return m_icons.value(index); }
    QIcon icon(const QString& name) const;

private:
    int m_size;
    QList<QIcon> m_icons;
    QStringList m_names;
};

// The stage's two lists: 28 x 28 menu icons and the 20 x 20 button icons of the other windows.
void FillMenuImageList(TImageList& list);
void FillButtonImageList(TImageList& list);
// One icon of the button list, by its name there, for a window's button.
QIcon ButtonIcon(const QString& name);
