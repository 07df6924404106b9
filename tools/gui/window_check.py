#!/usr/bin/python3
"""The main window as a person works it, in a real X window, read back through the accessibility tree.

Walks the menus from the keyboard (F10, Alt and access keys), checks that Qt's own texts are Czech
under cs_CZ, opens a script before any database is open, opens "Připojit k serveru…" several times
(filled with the last login kept, the fields kept after a failure, the waiting window stopped),
connects a database, creates a table and finds it in the table list, completes after EXECUTE
PROCEDURE, and lists every control without an accessible name. Screenshots go to the output folder.

Run by hand (needs Debian's xvfb xdotool imagemagick at-spi2-core python3-pyatspi dbus-x11, and the
gui.py helper of the shared tools):

    dbus-run-session -- /usr/bin/python3 tools/gui/window_check.py [--display :67] [--scale 2] [--out DIR]

Each run starts one program; run it once per scale. Exits non-zero when a check fails.
"""
import argparse
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
for tools in (os.environ.get("VELURION_GUI_TOOLS", ""), os.path.join(REPO, "..", "shared", "tools"),
              os.path.join(REPO, "..", "..", "shared", "tools")):
    if tools and os.path.exists(os.path.join(tools, "gui.py")):
        sys.path.insert(0, tools)
        break
from gui import Session  # noqa: E402
import pyatspi  # noqa: E402

failures = []


def check(ok, what):
    print(("ok     " if ok else "FAILED ") + what, flush=True)
    if not ok:
        failures.append(what)


def isql(sql):
    subprocess.run(["isql-fb", "-q"], input=sql, text=True, check=True, capture_output=True)


def make_database(folder):
    path = os.path.join(folder, "sklad.fdb")
    isql(f"""create database '{path}' user SYSDBA password 'x' default character set UTF8;
create table ZBOZI (ID integer not null primary key, JMENO varchar(30) character set UTF8 collate UNICODE_CI_AI,
  POPIS varchar(200), CENA numeric(12,2) default 0 not null);
create table CISLA (N integer);
set term ^;
create procedure PRIDAT_ZBOZI (ID integer, JMENO varchar(30)) as begin insert into ZBOZI (ID, JMENO) values (:ID, :JMENO); end^
create procedure SEZNAM_ZBOZI returns (ID integer) as begin for select ID from ZBOZI into :ID do suspend; end^
execute block as declare i integer = 0; begin while (i < 1001) do begin insert into CISLA values (:i); i = i + 1; end end^
set term ;^
commit;
""")
    return path


def showing(a):
    try:
        return a.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


CONTROL_ROLES = {"push button", "toggle button", "check box", "radio button", "combo box", "text",
                 "spin button", "list", "tree", "tree table", "table", "page tab", "label", "menu item",
                 "menu", "check menu item", "progress bar", "slider"}


def unnamed_controls(s, root):
    """Every shown control without a name; grids are not walked cell by cell."""
    out = []

    def walk(a, path):
        if a is None:
            return
        try:
            role = a.getRoleName()
            name = a.name
        except Exception:
            return
        if role in CONTROL_ROLES and showing(a) and not (name or "").strip():
            if role != "menu item" or (Session.text(a) or "").strip() == "":
                out.append(f"{path}/{role}")
        if role in ("table", "tree table", "list"):
            return  # their cells are data
        for i in range(a.childCount):
            try:
                walk(a.getChildAtIndex(i), f"{path}/{role}:{name}")
            except Exception:
                pass

    walk(root, "")
    return out


def open_menu(s, timeout=3):
    """The title of the menu that is open (a shown popup menu under its menu bar item), or None."""
    popup = s.find(role="popup menu", pred=showing, timeout=timeout)
    try:
        return popup.parent.name if popup is not None else None
    except Exception:
        return None


def focus_main(s):
    """Without a window manager the keyboard goes where the pointer is: point into the editor."""
    editor = s.find(name="Editor SQL 1", timeout=5)
    if editor is not None:
        s.click(editor)


def window_named(s, title, timeout=10):
    return s.find(role="dialog", name=title, timeout=timeout) or s.find(name=title, timeout=1)


def field(s, dialog, name):
    return s.find(name=name, where=dialog, timeout=3)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--display", default=":67")
    ap.add_argument("--scale", default="1")
    ap.add_argument("--out", default="/tmp/velurion-window-check")
    ap.add_argument("--program", default=os.path.join(REPO, "build", "src", "app", "velurion"))
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    tag = f"{args.scale}x"

    work = tempfile.mkdtemp(prefix="velurion-gui-")
    # The program keeps its settings beside itself: a copy of its own in a fresh folder.
    program = os.path.join(work, "velurion")
    shutil.copy2(args.program, program)
    database = make_database(work)
    script = os.path.join(work, "priprava.sql")
    with open(script, "w", encoding="utf-8") as f:
        f.write("-- připraveno bez databáze\r\nselect * from ZBOZI;\r\n")
    # An earlier login to a server, kept in Servery as the program keeps it.
    with open(os.path.join(work, "brizolan.ini"), "w", encoding="utf-8") as f:
        f.write("[Servery]\nServer1=127.0.0.1/3050:/data/ucto.fdb|JANA|UCETNI|WIN1250|0|12\n")
    # A port that takes connections and never answers, as a hung server would.
    silent = socket.socket()
    silent.bind(("127.0.0.1", 0))
    silent.listen(8)
    silent_port = silent.getsockname()[1]

    scale = float(args.scale)
    size = "1400x1000x24" if scale <= 1 else "2200x1500x24"
    s = Session([program], display=args.display, size=size,
                env={"LANG": "cs_CZ.UTF-8", "LC_ALL": "cs_CZ.UTF-8", "QT_SCALE_FACTOR": args.scale})
    try:
        root = s.root()
        time.sleep(1.5)
        focus_main(s)
        s.shot(os.path.join(args.out, f"start-{tag}.png"))

        # --- the menus from the keyboard -------------------------------------------------------
        s.key("F10")
        check(open_menu(s, 5) == "Soubor", "F10 opens the first menu (Soubor)")
        s.shot(os.path.join(args.out, f"menu-f10-{tag}.png"))
        s.key("Right")
        time.sleep(0.5)
        check(open_menu(s) == "Zobrazit", "Right arrow moves to the next menu (Zobrazit)")
        s.key("Escape", "Escape")
        time.sleep(0.5)
        check(open_menu(s, 1) is None, "Escape closes the menus")

        # Alt alone moves to the bar; Down opens its menu.
        s.key("alt")
        s.key("Down")
        check(open_menu(s) == "Soubor", "Alt, then Down, opens Soubor")
        s.key("Escape", "Escape")

        # Alt+N opens "Nástroje"; every item there has a key underlined.
        s.key("alt+n")
        check(open_menu(s) == "Nástroje", "Alt+N opens Nástroje")
        s.shot(os.path.join(args.out, f"menu-nastroje-{tag}.png"))
        s.key("Escape")

        # --- a script before any database -------------------------------------------------------
        s.key("alt+s")
        check(open_menu(s) == "Soubor", "Alt+S opens Soubor")
        file_menu = s.find(role="popup menu", pred=showing, timeout=3)
        open_item = s.find(role="menu item", name="Otevřít skript…", where=file_menu, timeout=2)
        check(open_item is not None and s.enabled(open_item), "Otevřít skript… is enabled without a database")
        s.shot(os.path.join(args.out, f"menu-soubor-{tag}.png"))
        # Its access key, as the program gave it: "Otevřít &skript…" (O belongs to "Odpojit databázi").
        s.key("s")
        dialog = s.find(role="dialog", pred=showing, timeout=5)
        check(dialog is not None, "the access key opens the file dialog")
        if dialog is not None:
            texts = [a.name for a in s.all(dialog) if a.name]
            english = [t for t in texts if t in ("Look in:", "File name:", "Files of type:", "Cancel", "Open",
                                                 "Back", "Forward", "Parent Directory", "Create New Folder",
                                                 "Detail View", "List View", "Name", "Size", "Type",
                                                 "Date Modified", "Folder")]
            check(not english, f"the file dialog is Czech (English left: {english})")
            print("   file dialog texts:", sorted(set(t for t in texts if len(t) < 30))[:25])
            s.shot(os.path.join(args.out, f"file-dialog-{tag}.png"))
            s.type(script)
            s.key("Return")
            time.sleep(1)
        editor = s.find(name="Editor SQL 1", timeout=5)
        check(editor is not None and "připraveno bez databáze" in (s.text(editor) or ""),
              "the script opened with no database open")

        # --- the editor's context menu is Czech -------------------------------------------------
        if editor is not None:
            s.click(editor)
            s.xdo("click", "3")
            time.sleep(0.8)
            popup = s.find(role="popup menu", pred=showing, timeout=3)
            items = [a.name for a in s.all(popup)] if popup else []
            check(popup is not None and not any(i in ("Undo", "Copy", "Paste", "Select All") for i in items),
                  f"the editor's context menu is Czech ({[i for i in items if i][:6]})")
            s.shot(os.path.join(args.out, f"editor-menu-{tag}.png"))
            s.key("Escape")

        # --- the server dialog remembers -------------------------------------------------------
        s.key("ctrl+shift+n")
        dialog = window_named(s, "Připojit k serveru")
        check(dialog is not None, "Připojit k serveru… opens")
        if dialog is not None:
            server = field(s, dialog, "Server")
            user = field(s, dialog, "Uživatel")
            check(server is not None and s.text(server) == "127.0.0.1" and s.text(user) == "JANA",
                  "first time: filled with the last login kept (Servery)")
            charset = field(s, dialog, "Znaková sada")
            check(charset is not None, "the character set box is named by its caption")
            if charset is None:
                print(s.dump(dialog))
            timeout = field(s, dialog, "Časový limit")
            check(timeout is not None, "there is a time limit field")
            s.shot(os.path.join(args.out, f"server-dialog-{tag}.png"))
            # A hung server: the waiting window shows and Zastavit stops at once.
            port = field(s, dialog, "Port")
            s.click(port)
            s.key("ctrl+a")
            s.type(str(silent_port))
            s.click(field(s, dialog, "Heslo"))
            s.type("spatne")
            s.key("Return")
            waiting = s.find(name="Připojení k serveru", pred=showing, timeout=5)
            check(waiting is not None, "connecting shows that it is connecting")
            s.shot(os.path.join(args.out, f"connecting-{tag}.png"))
            started = time.time()
            stop = s.find(role="push button", name="Zastavit", where=waiting, timeout=3) if waiting else None
            if stop is not None:
                s.press(stop)
            dialog = window_named(s, "Připojit k serveru", timeout=5)
            check(dialog is not None and time.time() - started < 3, "Zastavit brings the dialog back at once")
            if dialog is not None:
                port = field(s, dialog, "Port")
                check(s.text(port) == str(silent_port), "the fields are kept after a stop")
                # Nothing listens on port 1: refused at once, then the dialog comes back as it was.
                s.click(port)
                s.key("ctrl+a")
                s.type("1")
                s.key("Return")
                box = s.find(pred=lambda a: a.getRoleName() in ("dialog", "alert") and showing(a)
                             and a.name not in ("Připojit k serveru", "Připojení k serveru"), timeout=15)
                check(box is not None and box.name.strip() != "", f"the failure box is named ({box.name if box else None!r})")
                s.shot(os.path.join(args.out, f"server-failed-{tag}.png"))
                s.key("Return")
                dialog = window_named(s, "Připojit k serveru", timeout=5)
                check(dialog is not None and s.text(field(s, dialog, "Port")) == "1"
                      and s.text(field(s, dialog, "Databáze")) == "/data/ucto.fdb",
                      "second time: the dialog comes back with the fields kept")
                s.key("Escape")
        time.sleep(0.5)
        focus_main(s)
        s.key("ctrl+shift+n")
        dialog = window_named(s, "Připojit k serveru")
        check(dialog is not None and s.text(field(s, dialog, "Server")) == "127.0.0.1",
              "opened again: filled with the last login kept")
        s.key("Escape")

        # --- a database, a new table in the list -----------------------------------------------
        time.sleep(0.5)
        focus_main(s)
        s.key("ctrl+o")
        dialog = s.find(role="dialog", pred=showing, timeout=5)
        if dialog is not None:
            s.type(database)
            s.key("Return")
        time.sleep(2)
        combo = s.find(role="combo box", name="Tabulka pro SQL vzor", timeout=5)
        check(combo is not None, "connected: the table list is there")
        editor = s.find(name="Editor SQL 1", timeout=5)
        s.click(editor)
        s.key("ctrl+a")
        s.type("create table NOVA_TABULKA (ID integer)")
        s.key("F9")
        found = s.find(name="NOVA_TABULKA", where=combo, timeout=10) if combo else None
        check(found is not None, "the new table is in the table list")

        # --- completion after EXECUTE PROCEDURE --------------------------------------------------
        s.key("ctrl+a")
        s.type("EXECUTE PROCEDURE ")
        s.key("ctrl+space")
        time.sleep(0.8)
        s.shot(os.path.join(args.out, f"completion-{tag}.png"))
        s.key("Return")
        time.sleep(0.5)
        text = s.text(editor) or ""
        check(text.strip() in ("EXECUTE PROCEDURE PRIDAT_ZBOZI", "EXECUTE PROCEDURE SEZNAM_ZBOZI"),
              f"after EXECUTE PROCEDURE a procedure comes first ({text.strip()!r})")

        # --- a million rows: the counter keeps its gap -------------------------------------------
        s.key("ctrl+a")
        s.type("select a.N, b.N from CISLA a, CISLA b where b.N < 1000")
        s.key("F9")
        counter = s.find(name="Počítadlo záznamů", timeout=5)
        end = time.time() + 120
        while time.time() < end and counter is not None and "1001000 z 1001000" not in (s.text(counter) or ""):
            time.sleep(1)
        check(counter is not None and "1001000 z 1001000" in (s.text(counter) or ""),
              "seven-digit counter shown")
        # Open the objects panel so that the tree shows in the picture.
        s.key("alt+z")
        time.sleep(0.5)
        s.key("Return")
        time.sleep(1.5)
        tree = s.find(role="tree", name="Objekty databáze", timeout=5) or s.find(role="tree table", name="Objekty databáze", timeout=1)
        if tree is not None:
            s.click(tree)
            s.key("Home", "Right", "Down", "Right")
            time.sleep(0.5)
        s.shot(os.path.join(args.out, f"window-{tag}.png"))

        # --- names for screen readers ----------------------------------------------------------
        missing = unnamed_controls(s, s.root())
        for m in missing:
            print("   without a name:", m)
        check(not missing, f"every control has an accessible name ({len(missing)} without)")
    finally:
        s.close()
        silent.close()
        shutil.rmtree(work, ignore_errors=True)
    print(f"{len(failures)} failed" if failures else "all checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
