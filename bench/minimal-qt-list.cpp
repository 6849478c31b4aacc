// SPDX-License-Identifier: MIT
// The least a Qt window can do to show the process list: one tree of the
// main window's four columns, filled from each /proc/PID's stat and statm,
// then shown. The start-up benchmark sets it next to the program.
#include "StatFloor.h"

#include <QApplication>
#include <QTreeWidget>

namespace {

void Fill(QTreeWidget& list) {
    const long pageKiB = ::sysconf(_SC_PAGESIZE) / 1024;
    QList<QTreeWidgetItem*> items;
    vellmark::bench::ForEachProcess([&](int pid, std::string_view name, long pages) {
        items.append(new QTreeWidgetItem(
            {QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
             QString::number(pid),
             QLocale(QLocale::English).toString(static_cast<qlonglong>(pages * pageKiB)) + " K",
             QStringLiteral("0 K")}));
    });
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
