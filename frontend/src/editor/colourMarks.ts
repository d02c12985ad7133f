// Text colour (on `textStyle`) and highlight colour, read from pasted HTML and written to the
// style attribute only when they are a CSS colour value; anything else is no colour.
import Color from '@tiptap/extension-color';
import Highlight from '@tiptap/extension-highlight';
import { cssColor } from './attributeRules';

export const TextColour = Color.extend({
  addGlobalAttributes() {
    return [
      {
        types: this.options.types,
        attributes: {
          color: {
            default: null,
            parseHTML: (element) => cssColor(element.style.color),
            renderHTML: (attributes) => {
              const colour = cssColor(attributes.color);
              return colour ? { style: `color: ${colour}` } : {};
            },
          },
        },
      },
    ];
  },
}).configure({ types: ['textStyle'] });

export const HighlightColour = Highlight.extend({
  addAttributes() {
    return {
      color: {
        default: null,
        parseHTML: (element) => cssColor(element.getAttribute('data-color')) ?? cssColor(element.style.backgroundColor),
        renderHTML: (attributes) => {
          const colour = cssColor(attributes.color);
          return colour ? { 'data-color': colour, style: `background-color: ${colour}; color: inherit` } : {};
        },
      },
    };
  },
}).configure({ multicolor: true });
