-- finds and value fields
local all = root:findAllByName("button", true)
local b = root:findByType(ControlType.BUTTON, true)
local g = root:findByProperty("name", "group")
local x = root:findAllByProperty("parent.name", "group", true)
local y = root:findByProperty("frame.w", 100, true)
local z = root:findByProperty("color", Color(0.5, 1), true)
root:findByType(1.5) root:findByType(-1) root:findByType(2^40) root:findByID(self.ID, true)
self:setValueField("x", ValueField.DEFAULT, 0.3)
self:setValueField("x", ValueField.CURRENT, "0.7")
self:setValueProperty("x", ValueProperty.DEFAULT_PULL, 1e9)
self:setValueProperty("x", ValueProperty.LOCKED, true)
print(self:getValueField("x", 1), self:getValueProperty("x", 0), self.parent, self.index, root.index)
for i = 1, #root.children do print(root.children[i].name, root.children[i].type) end
