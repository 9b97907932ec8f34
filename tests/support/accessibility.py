"""The accessibility bus of a session (AT-SPI over D-Bus), read as a screen reader reads it:
what a real window shows, with nothing added to the program for testing."""

from desktop import check, wait_for

FOCUSED = 12  # AT-SPI state bit


class Accessibility:
    """The accessibility bus of this session, switched on as a screen reader does."""

    def __init__(self):
        import dbus
        self.dbus = dbus
        session = dbus.SessionBus()
        launcher = session.get_object("org.a11y.Bus", "/org/a11y/bus")
        dbus.Interface(launcher, "org.freedesktop.DBus.Properties").Set(
            "org.a11y.Status", "IsEnabled", dbus.Boolean(True))
        self.bus = dbus.bus.BusConnection(
            dbus.Interface(launcher, "org.a11y.Bus").GetAddress())

    def application(self, pid):
        """The accessible root of process pid, once it has registered."""
        registry = Node(self, "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")
        daemon = self.dbus.Interface(
            self.bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus"),
            "org.freedesktop.DBus")

        def probe():
            for child in registry.children():
                if daemon.GetConnectionUnixProcessID(child.name) == pid:
                    return child
            return None
        return wait_for("the program on the accessibility bus", probe)


class Node:
    """One accessible object."""

    def __init__(self, access, name, path):
        self.access, self.name, self.path = access, str(name), str(path)
        self.object = access.bus.get_object(self.name, self.path)

    def call(self, interface, method, *args):
        return getattr(self.access.dbus.Interface(self.object, "org.a11y.atspi." + interface),
                       method)(*args)

    def property(self, interface, name):
        return self.access.dbus.Interface(self.object, "org.freedesktop.DBus.Properties").Get(
            "org.a11y.atspi." + interface, name)

    def label(self):
        return str(self.property("Accessible", "Name"))

    def role(self):
        return str(self.call("Accessible", "GetRoleName"))

    def has_state(self, bit):
        return bool(self.call("Accessible", "GetState")[bit // 32] & (1 << (bit % 32)))

    def children(self):
        return [Node(self.access, name, path)
                for name, path in self.call("Accessible", "GetChildren")]

    def find(self, role, label=None):
        """Every descendant of the given role (and label), searched breadth first; the cells of
        tables are not searched."""
        found, queue = [], [self]
        while queue:
            node = queue.pop(0)
            try:
                if node is not self and node.role() == role and label in (None, node.label()):
                    found.append(node)
                if node.role() != "table":
                    queue.extend(node.children())
            except self.access.dbus.exceptions.DBusException as error:
                # An object that went away while the tree was walked (a box that just closed)
                # is simply not there any more.
                if error.get_dbus_name() != "org.freedesktop.DBus.Error.UnknownObject":
                    raise
        return found

    def only(self, role, label=None):
        found = self.find(role, label)
        check(len(found) == 1, "one %s %r, found %d" % (role, label, len(found)))
        return found[0]

    def table_now(self):
        """The cells in view as rows of text, or None while the table is being made anew (its
        cells go away from under a reader)."""
        try:
            return self.table()
        except self.access.dbus.exceptions.DBusException:
            return None

    def table(self):
        """The cells in view as rows of text."""
        rows = int(self.property("Table", "NRows"))
        cols = int(self.property("Table", "NColumns"))
        return [[Node(self.access, *self.call("Table", "GetAccessibleAt", row, col)).label()
                 for col in range(cols)] for row in range(rows)]
