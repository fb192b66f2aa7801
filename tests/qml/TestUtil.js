.pragma library

// Shared steps of the QML tests. Import with
//     import "TestUtil.js" as TestUtil
//
// findByName(root, objectName)  first item below root (visual children, then
//                                QObject children, depth first) with that objectName
// findByText(root, text)        first item below root whose `text` is text (a button,
//                                label or tab button as the user sees it)
// findAll(root, predicate)      every item below root for which predicate(item) is true
// uniqueName(prefix)            a user name not used before in this process
// registerUser(auth, user, password, fullName)  creates an account through the real
//                                service; returns whether it was created
// typeText(testCase, text)     key clicks for each character, into the focused control
// fillField(testCase, field, text)  clicks the field, empties it, types text
// signIn(auth, user, password)  registers the account when missing and signs in;
//                                returns auth.loggedIn
//
// Tests share one backend per file: sign out in cleanup() (auth.logout()).

let counter = 0

function children(item) {
    const out = []
    if (!item)
        return out
    const seen = new Set()
    const lists = [item.children, item.contentChildren, item.data, item.contentData]
    for (const list of lists) {
        if (!list)
            continue
        for (let i = 0; i < list.length; ++i) {
            const c = list[i]
            if (c && !seen.has(c)) {
                seen.add(c)
                out.push(c)
            }
        }
    }
    // A popup's items live under its popup item, a page's under its content item.
    for (const extra of [item.contentItem, item.popupItem, item.background, item.header, item.footer]) {
        if (extra && typeof extra === "object" && !seen.has(extra)) {
            seen.add(extra)
            out.push(extra)
        }
    }
    return out
}

function findAll(root, predicate) {
    const found = []
    const visited = new Set()
    const stack = [root]
    while (stack.length) {
        const item = stack.shift()
        if (!item || visited.has(item))
            continue
        visited.add(item)
        if (item !== root && predicate(item))
            found.push(item)
        const kids = children(item)
        for (let i = 0; i < kids.length; ++i)
            stack.push(kids[i])
    }
    return found
}

function findFirst(root, predicate) {
    const all = findAll(root, predicate)
    return all.length ? all[0] : null
}

function findByName(root, objectName) {
    return findFirst(root, (item) => item.objectName === objectName)
}

function findByText(root, text) {
    return findFirst(root, (item) => item.text === text && item.visible !== false)
}

function uniqueName(prefix) {
    counter += 1
    return (prefix || "user") + counter + "_" + Date.now()
}

function registerUser(auth, user, password, fullName) {
    return auth.registerUser(user, password, fullName || "Test User")
}

function signIn(auth, user, password) {
    if (!auth.login(user, password)) {
        registerUser(auth, user, password)
        auth.login(user, password)
    }
    return auth.loggedIn
}

// Types text into the focused control key by key, as a user would.
function typeText(testCase, text) {
    for (let i = 0; i < text.length; ++i)
        testCase.keyClick(text[i])
}

// Clicks a text field (giving it the focus), empties it and types text.
function fillField(testCase, field, text) {
    testCase.mouseClick(field)
    field.selectAll()
    testCase.keyClick(Qt.Key_Delete)
    typeText(testCase, text)
}
