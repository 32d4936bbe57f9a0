#!/usr/bin/python3
"""Reads and drives the running TovikTodo through the AT-SPI accessibility bus,
as a screen reader would.

  atspi_probe.py start          start the registry, so that programs that
                                start later can register with it
  atspi_probe.py list           print the title of every item of the list
  atspi_probe.py press TITLE    invoke the press action of the item TITLE
  atspi_probe.py texts          print the name of every window, label and
                                button of the program, one a line
"""
import sys

import pyatspi


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "TovikTodo":
            return app
    return None


def list_items(node):
    for child in node:
        if child is None:
            continue
        if child.getRoleName() == "list item":
            yield child
        else:
            yield from list_items(child)


SHOWN_ROLES = {"frame", "dialog", "label", "push button", "status bar"}


def texts(node):
    for child in node:
        if child is None:
            continue
        if child.getRoleName() in SHOWN_ROLES and child.name:
            yield child.name
        yield from texts(child)


def main():
    command = sys.argv[1]
    if command == "start":
        pyatspi.Registry.getDesktop(0)
        return 0
    app = application()
    if app is None:
        return 1
    if command == "list":
        for item in list_items(app):
            print(item.name)
        return 0
    if command == "texts":
        for text in texts(app):
            print(text)
        return 0
    if command == "press":
        for item in list_items(app):
            if item.name == sys.argv[2]:
                action = item.queryAction()
                for index in range(action.nActions):
                    if action.getName(index).lower() == "press":
                        action.doAction(index)
                        return 0
        return 2
    return 3


if __name__ == "__main__":
    sys.exit(main())
