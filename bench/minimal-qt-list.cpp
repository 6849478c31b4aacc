// The least a Qt window can do to show the process list: one tree of the
// main window's four columns, filled from each /proc/PID's stat and statm,
// then shown. The start-up benchmark sets it next to the program.
#include <QApplication>
#include <QTreeWidget>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::size_t ReadAt(int directory, const char* name, char* buffer, std::size_t size) {
    const int fd = ::openat(directory, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const ssize_t got = ::read(fd, buffer, size - 1);
    ::close(fd);
    const std::size_t length = got > 0 ? static_cast<std::size_t>(got) : 0;
    buffer[length] = '\0';
    return length;
}

void Fill(QTreeWidget& list) {
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr)
        return;
    const long pageKiB = ::sysconf(_SC_PAGESIZE) / 1024;
    QList<QTreeWidgetItem*> items;
    char buffer[1024];
    while (const dirent* entry = ::readdir(proc)) {
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0])))
            continue;
        const int directory = ::openat(::dirfd(proc), entry->d_name, O_RDONLY | O_DIRECTORY);
        if (directory < 0)
            continue;
        QString name;
        if (ReadAt(directory, "stat", buffer, sizeof buffer) > 0) {
            const char* open = std::strchr(buffer, '(');
            const char* close = std::strrchr(buffer, ')');
            if (open && close && close > open)
                name = QString::fromUtf8(open + 1, close - open - 1);
        }
        long pages = 0;
        if (ReadAt(directory, "statm", buffer, sizeof buffer) > 0)
            std::sscanf(buffer, "%*d %ld", &pages);
        ::close(directory);
        items.append(new QTreeWidgetItem(
            {name, QString::fromLatin1(entry->d_name),
             QLocale(QLocale::English).toString(static_cast<qlonglong>(pages * pageKiB)) + " K",
             QStringLiteral("0 K")}));
    }
    ::closedir(proc);
    // The tree owns its items.
    list.addTopLevelItems(items);
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QTreeWidget list;
    list.setWindowTitle(QStringLiteral("minimal process list"));
    list.setRootIsDecorated(false);
    list.setUniformRowHeights(true);
    list.setHeaderLabels({"Image Name", "PID", "Mem Usage", "Mem Delta"});
    list.resize(449, 418);
    Fill(list);
    list.show();
    return application.exec();
}
