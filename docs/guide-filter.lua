-- SPDX-License-Identifier: GPL-3.0-or-later
-- Makes the user guide from the README: its title, its opening description and the sections for
-- the people who install and use the software; the sections for developers are left out.
local user_sections = {
  ["Installing"] = true,
  ["Message boxes"] = true,
  ["The simulated carriers"] = true,
  ["Zentrim"] = true,
  ["ryn, the command-line program"] = true,
  ["Capture analysis"] = true,
  ["Licence"] = true,
}

function Pandoc(doc)
  local blocks = {}
  local keeping = false
  local opening = true
  for _, block in ipairs(doc.blocks) do
    if block.t == "Header" and block.level == 1 then
      doc.meta.title = doc.meta.title or pandoc.MetaInlines(block.content)
    elseif block.t == "Header" and block.level == 2 then
      opening = false
      keeping = user_sections[pandoc.utils.stringify(block)] or false
      if keeping then
        table.insert(blocks, block)
      end
    elseif keeping or (opening and block.t == "Para") then
      table.insert(blocks, block)
    end
  end
  return pandoc.Pandoc(blocks, doc.meta)
end
